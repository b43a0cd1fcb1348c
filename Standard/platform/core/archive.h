// Binary archive over a CFile in the settings files' byte form: little-endian
// integers and doubles, strings with a 1-, 3- or 7-byte length prefix.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "cstring.h"
#include "file.h"
#include "wintypes.h"

class CArchiveException {
 public:
  enum Cause {
    none = 0,
    genericException,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema,
    notAFile  // a folder, pipe or device stands under the file's name
  };
  CArchiveException(Cause cause, CString file) : m_cause(cause), m_strFileName(std::move(file)) {}
  // Plain-language description shown in "Archive Error [%s]".
  CString GetErrorMessage() const;

  Cause m_cause;
  CString m_strFileName;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // Reads of more than what is left in the file raise endOfFile before anything
  // is allocated, so a damaged length prefix can never ask for gigabytes.
  CArchive(CFile* file, Mode mode, int buf_size = 4096);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  ~CArchive();

  bool IsStoring() const { return mode_ == store; }
  // Flushes what is buffered; a storing archive must be closed for its bytes to reach the file.
  void Close();
  void Flush();

  void Write(const void* data, UINT count);
  // Reads exactly `count` bytes or throws endOfFile.
  void Read(void* data, UINT count);

  CArchive& operator<<(BYTE v) { return Put(v); }
  CArchive& operator<<(char v) { return Put(static_cast<BYTE>(v)); }
  CArchive& operator<<(WORD v) { return Put(v); }
  CArchive& operator<<(SHORT v) { return Put(v); }
  CArchive& operator<<(int v) { return Put(static_cast<std::int32_t>(v)); }
  CArchive& operator<<(unsigned int v) { return Put(static_cast<std::uint32_t>(v)); }
  CArchive& operator<<(long v) { return Put(static_cast<std::int32_t>(v)); }
  CArchive& operator<<(unsigned long v) { return Put(static_cast<std::uint32_t>(v)); }
  CArchive& operator<<(float v) { return Put(v); }
  CArchive& operator<<(double v) { return Put(v); }
  CArchive& operator<<(const CString& s) {
    WriteString(s);
    return *this;
  }
  CArchive& operator<<(const char* s) {
    WriteString(CString(s));
    return *this;
  }

  CArchive& operator>>(BYTE& v) { return Get(v); }
  CArchive& operator>>(char& v) { return Get(v); }
  CArchive& operator>>(WORD& v) { return Get(v); }
  CArchive& operator>>(SHORT& v) { return Get(v); }
  CArchive& operator>>(int& v) { return Get(v); }
  CArchive& operator>>(unsigned int& v) { return Get(v); }
  CArchive& operator>>(float& v) { return Get(v); }
  CArchive& operator>>(double& v) { return Get(v); }
  CArchive& operator>>(CString& s) {
    s = ReadString();
    return *this;
  }

  // The widening rules of the settings files: 8- and 16-bit fields travel as 32 bits
  // (16-bit ones sign-extended) and only their low bits come back.
  void StoreWidened8(BYTE v) { *this << static_cast<std::uint32_t>(v); }
  void StoreWidened16(SHORT v) { *this << static_cast<std::int32_t>(v); }
  BYTE LoadNarrowed8();
  SHORT LoadNarrowed16();

  void WriteString(const CString& s);
  CString ReadString();

 private:
  template <typename T>
  CArchive& Put(T v) {
    Write(&v, sizeof v);  // the host is little-endian, as the file form is
    return *this;
  }
  template <typename T>
  CArchive& Get(T& v) {
    Read(&v, sizeof v);
    return *this;
  }
  void Fill();
  [[noreturn]] void Throw(CArchiveException::Cause cause) const;
  // Length prefix of a string; sets `wide` when the 16-bit-character marker stood before it.
  std::uint32_t ReadStringLength(bool& wide);
  std::uint64_t Remaining() const;

  CFile* file_;
  Mode mode_;
  std::vector<BYTE> buf_;
  size_t pos_ = 0;  // next byte in buf_
  size_t end_ = 0;  // loaded bytes in buf_ (loading) / bytes pending (storing uses pos_)
  std::uint64_t file_left_ = 0;  // bytes of the file not yet pulled into buf_
};

static_assert(std::endian::native == std::endian::little, "archive form assumes little-endian");
