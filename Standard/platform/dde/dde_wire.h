// The messages of a DDE conversation between two processes, as they travel on
// the service's stream socket (docs/dde-protocol.md): a 32-bit little-endian
// body length, then the body, whose first byte is the kind. Pure code over
// bytes: the transport hands it what it read and writes what it encodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dde_wire {

enum class Kind : std::uint8_t {
  Connect = 0x01,      // service, topic
  Request = 0x02,      // item, format
  AdviseStart = 0x03,  // item, format
  AdviseStop = 0x04,   // item, format
  Execute = 0x05,      // data
  Disconnect = 0x06,   // nothing
  Reply = 0x81,        // result, data
  AdviseData = 0x82,   // item, format, data
};

// A longer body is refused before it is read: no peer makes the reader hold more.
constexpr std::size_t kMaxBody = 64 * 1024;
// Names travel with a one-byte length, as DDE strings hold at most 255 characters.
constexpr std::size_t kMaxName = 255;
// An execute's data: the body less its kind byte.
constexpr std::size_t kMaxExecute = kMaxBody - 1;

// One decoded message. The views point into the reader's buffer (or the
// encoder's caller's strings) and are valid until the next read.
struct Message {
  Kind kind = Kind::Disconnect;
  std::string_view name1;  // service, or item
  std::string_view name2;  // topic, or format name
  std::uint8_t result = 0;
  std::string_view data;
};

// True when a client sends this kind; the others only a server sends.
bool SentByClient(Kind kind);

// Appends the message's length prefix and body to `out`. FALSE (and nothing
// appended) when a name is longer than kMaxName or the body longer than kMaxBody.
bool Encode(const Message& message, std::vector<char>& out);

// Decodes one body (without its length prefix). On failure returns FALSE and
// points *error at a short reason.
bool DecodeBody(std::string_view body, Message& message, const char** error);

// Collects the bytes of a stream and cuts them into messages. The buffer grows
// to the largest message seen and is reused.
class Reader {
 public:
  enum class Status { Message, NeedMore, Bad };

  // Room for at least `min` more bytes; write into it, then call Wrote.
  char* Space(std::size_t min);
  void Wrote(std::size_t n);
  // The next whole message; Bad (with error()) for a body over kMaxBody, an
  // empty body or one that does not decode. After Bad the reader stays Bad.
  Status Next(Message& message);
  // Bytes of an unfinished message are waiting (a stream that ends now was cut).
  bool Partial() const { return end_ > begin_; }
  const char* error() const { return error_; }

 private:
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  const char* error_ = nullptr;
};

}  // namespace dde_wire
