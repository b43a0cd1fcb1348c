// HTTP GET of a web-folder file: the request forms, the error pages, the file
// sent in pieces, and paths that would leave the web folder.
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::ServerTest;
using tarvex::test::TcpClient;

class GetRequestTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    root_ = dir_.folder() + "WebPages";
    fs::create_directories(root_ + "/a");
    // A pipe nobody writes to: a blocking open would hang the server's thread.
    EXPECT_EQ(::mkfifo((root_ + "/pipe.html").c_str(), 0600), 0);
    Write("/index.html", "<html>home</html>");
    Write("/a/page.txt", "a page");
    Start(root_.c_str());
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + name, std::ios::binary) << bytes;
  }

  // Sends `request` for a new client; returns all it got until the server closed it.
  std::string Request(const std::string& request, int receive_buffer = 0) {
    auto client = Connect(receive_buffer);
    ClientInfo* info = FindClientOf();
    HandleGetRequest(info, request.c_str());
    EXPECT_TRUE(RunUntil([&] { return client->closed(); }, {client.get()}));
    EXPECT_EQ(Clients(), 0u);
    return client->Take();
  }

  static ClientInfo* FindClientOf() {
    ClientInfo* last = GetFirstClient();
    while (last && GetNextClient(last)) last = GetNextClient(last);
    return last;
  }

  tarvex::test::TempDir dir_;
  std::string root_;
};

TEST_F(GetRequestTest, RequestsAndTheirAnswers) {
  struct Case {
    const char* request;
    std::string answer;
  };
  const Case cases[] = {
      {"GET / HTTP/1.0", "<html>home</html>"},
      {"GET /a/page.txt HTTP/1.1", "a page"},
      {"get\n/a/page.txt", "a page"},
      {"get /a/../b", "<body><h1>400 Bad Request</h1></body>"},
      {"GET", "<body><h1>400 Bad Request</h1></body>"},
      {"POST /x", "<body><h1>501 Not Implemented</h1></body>"},
      {"", "<body><h1>501 Not Implemented</h1></body>"},
      {"GET /missing.html", "<body><h1>404 Not Found</h1></body>"},
      // A carriage return stays part of the path, which then names no file.
      {"GET /a/page.txt\r\n", "<body><h1>404 Not Found</h1></body>"},
      // A folder is not a file, nor is a pipe.
      {"GET /a", "<body><h1>404 Not Found</h1></body>"},
      {"GET /pipe.html", "<body><h1>404 Not Found</h1></body>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Request(c.request), c.answer) << c.request;
  EXPECT_EQ(window_.opened,
            (std::vector<std::string>{"/index.html", "/a/page.txt", "/a/page.txt"}));
  EXPECT_EQ(window_.not_found.front(), root_ + "/missing.html");
}

TEST_F(GetRequestTest, AFileOfExactlyOnePieceAndAFileOfManyArriveWhole) {
  std::string piece(8096, 'x');
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>('a' + i % 26);
  Write("/piece.bin", piece);
  EXPECT_EQ(Request("GET /piece.bin"), piece);
  ASSERT_FALSE(window_.closed.empty());
  EXPECT_EQ(window_.closed.back()[2], 8096u);

  // Far more than the sockets hold: sending stops and goes on at each write event.
  std::string big;
  for (int i = 0; big.size() < 3'000'000; ++i) big += std::to_string(i) + ",";
  Write("/big.bin", big);
  EXPECT_EQ(Request("GET /big.bin", 4096), big);
  EXPECT_EQ(window_.closed.back()[2], big.size());
}

TEST_F(GetRequestTest, PathsThatWouldLeaveTheWebFolderAreRefused) {
  tarvex::test::TempDir outside;
  std::ofstream(outside.folder() + "secret.txt") << "secret";
  fs::create_symlink(outside.folder() + "secret.txt", root_ + "/link.txt");
  fs::create_directory_symlink(outside.folder(), root_ + "/out");
  fs::create_symlink(root_ + "/a/page.txt", root_ + "/inside.txt");
  // A sibling whose name begins with the web folder's is still outside it.
  fs::create_directories(root_ + "X");
  std::ofstream(root_ + "X/secret.txt") << "sibling secret";
  fs::create_directory_symlink(root_ + "X", root_ + "/sibling");
  const std::string bad = "<body><h1>400 Bad Request</h1></body>";
  EXPECT_EQ(Request("GET /link.txt"), bad);
  EXPECT_EQ(Request("GET /out/secret.txt"), bad);
  EXPECT_EQ(Request("GET /sibling/secret.txt"), bad);
  EXPECT_EQ(Request("GET /" + std::string(300, 'n')), bad);
  EXPECT_EQ(Request("GET /" + std::string(100000, '/')), bad);
  // A link that stays inside is served.
  EXPECT_EQ(Request("GET /inside.txt"), "a page");
}

TEST_F(GetRequestTest, ErrorPagesOnlyForKnownStatusNumbers) {
  auto client = Connect();
  ClientInfo* info = FindClientOf();
  SendErrorPage(info, 15);
  SendErrorPage(info, -1);
  SendErrorPage(info, 0);
  EXPECT_EQ(Receive(*client, 26), "<body><h1>200 OK</h1></body>");
}

}  // namespace
