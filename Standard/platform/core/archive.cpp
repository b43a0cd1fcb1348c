#include "archive.h"

#include <algorithm>
#include <cstring>

CString CArchiveException::GetErrorMessage() const {
  const char* what = "an unexpected error occurred";
  switch (m_cause) {
    case endOfFile:
      what = "the file ends before all of its data was read";
      break;
    case readOnly:
      what = "an attempt was made to write to an archive opened for reading";
      break;
    case writeOnly:
      what = "an attempt was made to read from an archive opened for writing";
      break;
    case badIndex:
      what = "the file holds a value out of range";
      break;
    case badClass:
    case badSchema:
      what = "the file holds data of an unexpected kind";
      break;
    case notAFile:
      what = "a folder, pipe or device stands under this name, not a file";
      break;
    default:
      break;
  }
  CString msg;
  if (m_strFileName.IsEmpty())
    msg.Format("%s.", what);
  else
    msg.Format("%s: %s.", m_strFileName.c_str(), what);
  return msg;
}

CArchive::CArchive(CFile* file, Mode mode, int buf_size)
    : file_(file), mode_(mode), buf_(static_cast<size_t>(std::max(buf_size, 16))) {
  if (mode_ == load) {
    std::uint64_t len = file_->GetLength();
    std::uint64_t at = file_->GetPosition();
    file_left_ = len > at ? len - at : 0;
  }
}

CArchive::~CArchive() {
  // A destructor must not throw; a storing archive that was not closed loses nothing
  // silently only if Close() was called, which every writer does.
  if (mode_ == store && pos_ > 0 && file_ && file_->IsOpen()) {
    try {
      Flush();
    } catch (...) {
    }
  }
}

void CArchive::Throw(CArchiveException::Cause cause) const {
  throw CArchiveException(cause, file_ ? file_->GetFilePath() : CString());
}

void CArchive::Flush() {
  if (mode_ == store && pos_ > 0) {
    file_->Write(buf_.data(), static_cast<UINT>(pos_));
    pos_ = 0;
  }
}

void CArchive::Close() {
  Flush();
  file_ = nullptr;
}

std::uint64_t CArchive::Remaining() const {
  return (end_ - pos_) + file_left_;
}

void CArchive::Write(const void* data, UINT count) {
  if (mode_ != store) Throw(CArchiveException::readOnly);
  const auto* p = static_cast<const BYTE*>(data);
  while (count > 0) {
    if (pos_ == buf_.size()) Flush();
    size_t n = std::min<size_t>(count, buf_.size() - pos_);
    std::memcpy(buf_.data() + pos_, p, n);
    pos_ += n;
    p += n;
    count -= static_cast<UINT>(n);
  }
}

void CArchive::Fill() {
  size_t want = static_cast<size_t>(std::min<std::uint64_t>(buf_.size(), file_left_));
  UINT got = file_->Read(buf_.data(), static_cast<UINT>(want));
  if (got < want)
    file_left_ = 0;  // the file shrank under us: treat as its end
  else
    file_left_ -= got;
  pos_ = 0;
  end_ = got;
}

void CArchive::Read(void* data, UINT count) {
  if (mode_ != load) Throw(CArchiveException::writeOnly);
  if (count > Remaining()) Throw(CArchiveException::endOfFile);
  auto* p = static_cast<BYTE*>(data);
  while (count > 0) {
    if (pos_ == end_) {
      Fill();
      if (end_ == 0) Throw(CArchiveException::endOfFile);
    }
    size_t n = std::min<size_t>(count, end_ - pos_);
    std::memcpy(p, buf_.data() + pos_, n);
    pos_ += n;
    p += n;
    count -= static_cast<UINT>(n);
  }
}

BYTE CArchive::LoadNarrowed8() {
  std::uint32_t v = 0;
  *this >> v;
  return static_cast<BYTE>(v & 0xFF);
}

SHORT CArchive::LoadNarrowed16() {
  std::uint32_t v = 0;
  *this >> v;
  return static_cast<SHORT>(static_cast<std::uint16_t>(v & 0xFFFF));
}

void CArchive::WriteString(const CString& s) {
  auto len = static_cast<std::uint32_t>(s.GetLength());
  if (len < 0xFF) {
    *this << static_cast<BYTE>(len);
  } else if (len < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << len;
  }
  Write(s.c_str(), len);
}

std::uint32_t CArchive::ReadStringLength(bool& wide) {
  wide = false;
  BYTE b = 0;
  *this >> b;
  if (b < 0xFF) return b;
  WORD w = 0;
  *this >> w;
  if (w == 0xFFFE) {
    // 16-bit characters follow; their count is stored again in the ordinary form.
    wide = true;
    *this >> b;
    if (b < 0xFF) return b;
    *this >> w;
    if (w < 0xFFFE) return w;
    if (w == 0xFFFE) Throw(CArchiveException::badIndex);
  }
  if (w < 0xFFFF) return w;
  std::uint32_t d = 0;
  *this >> d;
  return d;
}

CString CArchive::ReadString() {
  bool wide = false;
  std::uint32_t len = ReadStringLength(wide);
  std::uint64_t bytes = wide ? std::uint64_t{len} * 2 : len;
  if (bytes > Remaining()) Throw(CArchiveException::endOfFile);
  std::string out;
  out.resize(len);
  if (!wide) {
    Read(out.data(), len);
    return CString(std::move(out));
  }
  for (std::uint32_t i = 0; i < len; ++i) {
    WORD c = 0;
    *this >> c;
    // Characters beyond the 8-bit range have no place in an 8-bit string.
    out[i] = c < 0x100 ? static_cast<char>(c) : '?';
  }
  return CString(std::move(out));
}
