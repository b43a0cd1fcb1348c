#include "dde_wire.h"

#include <cstring>

namespace dde_wire {

namespace {

constexpr std::size_t kPrefixSize = 4;

bool HasTwoNames(Kind kind) {
  switch (kind) {
    case Kind::Connect:
    case Kind::Request:
    case Kind::AdviseStart:
    case Kind::AdviseStop:
    case Kind::AdviseData:
      return true;
    default:
      return false;
  }
}

bool HasData(Kind kind) {
  return kind == Kind::Execute || kind == Kind::Reply || kind == Kind::AdviseData;
}

bool KnownKind(std::uint8_t k) {
  switch (static_cast<Kind>(k)) {
    case Kind::Connect:
    case Kind::Request:
    case Kind::AdviseStart:
    case Kind::AdviseStop:
    case Kind::Execute:
    case Kind::Disconnect:
    case Kind::Reply:
    case Kind::AdviseData:
      return true;
  }
  return false;
}

// Takes a one-byte length and that many bytes from the front of `rest`.
bool TakeName(std::string_view& rest, std::string_view& name) {
  if (rest.empty()) return false;
  const std::size_t n = static_cast<unsigned char>(rest[0]);
  if (rest.size() < 1 + n) return false;
  name = rest.substr(1, n);
  rest.remove_prefix(1 + n);
  return true;
}

}  // namespace

bool SentByClient(Kind kind) {
  return static_cast<std::uint8_t>(kind) < 0x80;
}

bool Encode(const Message& m, std::vector<char>& out) {
  const bool names = HasTwoNames(m.kind);
  if (names && (m.name1.size() > kMaxName || m.name2.size() > kMaxName)) return false;
  std::size_t body = 1;
  if (names) body += 2 + m.name1.size() + m.name2.size();
  if (m.kind == Kind::Reply) body += 1;
  if (HasData(m.kind)) body += m.data.size();
  if (body > kMaxBody) return false;

  const std::size_t at = out.size();
  out.resize(at + kPrefixSize + body);
  char* p = out.data() + at;
  for (std::size_t i = 0; i < kPrefixSize; ++i) *p++ = static_cast<char>((body >> (8 * i)) & 0xFF);
  *p++ = static_cast<char>(m.kind);
  if (names) {
    for (std::string_view name : {m.name1, m.name2}) {
      *p++ = static_cast<char>(name.size());
      if (!name.empty()) std::memcpy(p, name.data(), name.size());
      p += name.size();
    }
  }
  if (m.kind == Kind::Reply) *p++ = static_cast<char>(m.result);
  if (HasData(m.kind) && !m.data.empty()) std::memcpy(p, m.data.data(), m.data.size());
  return true;
}

bool DecodeBody(std::string_view body, Message& m, const char** error) {
  if (body.empty()) {
    *error = "empty message";
    return false;
  }
  const auto k = static_cast<std::uint8_t>(body[0]);
  if (!KnownKind(k)) {
    *error = "unknown message kind";
    return false;
  }
  m = Message{};
  m.kind = static_cast<Kind>(k);
  std::string_view rest = body.substr(1);
  if (HasTwoNames(m.kind) && !(TakeName(rest, m.name1) && TakeName(rest, m.name2))) {
    *error = "truncated name";
    return false;
  }
  if (m.kind == Kind::Reply) {
    if (rest.empty() || static_cast<unsigned char>(rest[0]) > 1) {
      *error = "bad reply result";
      return false;
    }
    m.result = static_cast<std::uint8_t>(rest[0]);
    rest.remove_prefix(1);
  }
  if (HasData(m.kind)) {
    m.data = rest;
  } else if (!rest.empty()) {
    *error = "trailing bytes";
    return false;
  }
  return true;
}

char* Reader::Space(std::size_t min) {
  if (begin_ == end_) begin_ = end_ = 0;
  if (buffer_.size() - end_ < min) {
    // Move the unfinished message to the front before growing.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < min) buffer_.resize(end_ + min);
  }
  return buffer_.data() + end_;
}

void Reader::Wrote(std::size_t n) {
  end_ += n;
}

Reader::Status Reader::Next(Message& message) {
  if (error_) return Status::Bad;
  if (end_ - begin_ < kPrefixSize) return Status::NeedMore;
  const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + begin_);
  const std::uint32_t body = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  if (body == 0 || body > kMaxBody) {
    error_ = body == 0 ? "empty message" : "message longer than 64 KiB";
    return Status::Bad;
  }
  if (end_ - begin_ < kPrefixSize + body) return Status::NeedMore;
  std::string_view bytes(buffer_.data() + begin_ + kPrefixSize, body);
  if (!DecodeBody(bytes, message, &error_)) return Status::Bad;
  begin_ += kPrefixSize + body;
  return Status::Message;
}

}  // namespace dde_wire
