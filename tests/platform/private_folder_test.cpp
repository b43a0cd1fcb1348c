// The folder of the per-user locks and sockets: without a runtime folder it
// lives in the user's state folder, where no other user can take its name
// first as anyone can in the shared temp folder; a socket path too long for a
// socket's address is said in words.
#include "platform/core/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dde/dde_endpoint.h"
#include "platform/window/shellapi.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kUid = std::to_string(getuid());

class PrivateFolder : public testing::Test {
 protected:
  void SetUp() override {
    env_.Unset("XDG_RUNTIME_DIR");
    env_.Unset("XDG_STATE_HOME");
    env_.Set("HOME", home_.path().string());
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? st.st_mode & 07777 : 0;
  }
  tarvex::test::ScopedEnv env_;
  tarvex::test::TempDir home_;
  tarvex::test::TempDir elsewhere_;
};

TEST_F(PrivateFolder, WithoutARuntimeFolderLivesInTheStateFolder) {
  struct Case {
    const char* state_home;  // nullptr: unset
    std::string base;        // of the folder, below which it is made
  };
  const std::string state = elsewhere_.folder() + "state/deeper";
  for (const Case& c : {Case{nullptr, home_.folder() + ".local/state/tarvex/"},
                        Case{state.c_str(), state + "/tarvex/"},
                        // Not a path: as if unset.
                        Case{"relative/state", home_.folder() + ".local/state/tarvex/"}}) {
    if (c.state_home) {
      env_.Set("XDG_STATE_HOME", c.state_home);
    } else {
      env_.Unset("XDG_STATE_HOME");
    }
    std::string error;
    EXPECT_EQ(PrivateRuntimeFolder("tarvex-dde", &error), c.base + "tarvex-dde-" + kUid + "/")
        << error;
    EXPECT_EQ(ModeOf(c.base), 0700u) << c.base;
    EXPECT_EQ(ModeOf(c.base + "tarvex-dde-" + kUid), 0700u);
  }
}

// Another user makes the name in the shared temp folder first: it no longer
// keeps this user's program from starting.
TEST_F(PrivateFolder, AFolderPlantedInTheSharedTempFolderDoesNotBlock) {
  const std::string prefix = "tarvex-plant-test-" + std::to_string(getpid());
  const std::string planted = "/tmp/" + prefix + "-" + kUid;
  ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0) << planted;
  // Another user's where this user may give it away, else one open to all.
  if (::chown(planted.c_str(), 65534, 65534) != 0) {
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
  }
  std::string error;
  const std::string folder = PrivateRuntimeFolder(prefix.c_str(), &error);
  ::rmdir(planted.c_str());
  EXPECT_EQ(folder, home_.folder() + ".local/state/tarvex/" + prefix + "-" + kUid + "/") << error;
}

// What stands in the state folder is checked as the folder itself is.
TEST_F(PrivateFolder, AStateFolderOpenToOthersIsRefused) {
  ASSERT_TRUE(fs::create_directories(home_.folder() + ".local/state/tarvex"));
  ASSERT_EQ(::chmod((home_.folder() + ".local/state/tarvex").c_str(), 0777), 0);
  std::string error;
  EXPECT_EQ(PrivateRuntimeFolder("tarvex", &error), "");
  EXPECT_EQ(error, home_.folder() + ".local/state/tarvex is not a private folder of this user");
}

TEST_F(PrivateFolder, ASocketPathTooLongForASocketIsSaid) {
  // 100 bytes of state folder: no socket name fits below it.
  const std::string state =
      elsewhere_.folder() + std::string(100 - elsewhere_.folder().size(), 's');
  env_.Set("XDG_STATE_HOME", state);
  const std::string dde_socket = state + "/tarvex/tarvex-dde-" + kUid + "/tarvex.sock";
  std::string error;
  EXPECT_EQ(dde_endpoint::SocketPath("TARVEX", &error), "");
  EXPECT_EQ(error, "the socket path " + dde_socket + " is " + std::to_string(dde_socket.size()) +
                       " bytes long, more than the 107 a socket's path may have; set "
                       "XDG_RUNTIME_DIR (or XDG_STATE_HOME) to a shorter folder");

  BOOL exists = TRUE;
  CString why;
  HANDLE lock = CreateInstanceMutex("Tarvex", &exists, &why);
  EXPECT_EQ(lock, nullptr);
  CloseInstanceMutex(lock);
  EXPECT_FALSE(exists);
  const std::string channel = state + "/tarvex/tarvex-" + kUid + "/Tarvex.sock";
  EXPECT_NE(why.str().find("the socket path " + channel + " is "), std::string::npos)
      << why.c_str();
}

// A socket's address holds 107 bytes of path and its NUL: a path of exactly
// 107 bytes is served, one of 108 is said, for the DDE service and for the
// program's own channel alike.
TEST_F(PrivateFolder, ASocketPathOf107BytesIsServedAndOneOf108IsSaid) {
  struct Case {
    const char* name;
    std::string below_state;  // the socket's path below the state folder
    // TRUE when its lock and socket can be made, else *error says why not.
    std::function<bool(std::string* error)> listen;
  };
  const Case cases[] = {
      {"DDE service", "/tarvex/tarvex-dde-" + kUid + "/tarvex.sock",
       [](std::string* error) {
         const std::string path = dde_endpoint::SocketPath("TARVEX", error);
         if (path.empty()) return false;
         int lock = -1;
         const int fd = dde_endpoint::Listen(path, &lock, error);
         if (fd < 0) return false;
         dde_endpoint::StopListening(path, fd, lock);
         return true;
       }},
      {"program's channel", "/tarvex/tarvex-" + kUid + "/Tarvex.sock",
       [](std::string* error) {
         BOOL exists = TRUE;
         CString why;
         HANDLE lock = CreateInstanceMutex("Tarvex", &exists, &why);
         CloseInstanceMutex(lock);
         *error = why.str();
         return lock != nullptr;
       }},
  };
  for (const Case& c : cases) {
    for (const std::size_t length : {107u, 108u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
      // A fresh state folder whose length makes the socket's path `length` bytes long.
      const std::string stem = elsewhere_.folder() + std::to_string(length);
      const std::string state =
          stem + std::string(length - c.below_state.size() - stem.size(), 's');
      ASSERT_EQ(state.size() + c.below_state.size(), length);
      env_.Set("XDG_STATE_HOME", state);
      std::string error;
      const bool served = c.listen(&error);
      if (length == 107) {
        EXPECT_TRUE(served) << error;
      } else {
        EXPECT_FALSE(served);
        EXPECT_NE(error.find("is 108 bytes long, more than the 107 a socket's path may have"),
                  std::string::npos)
            << error;
      }
    }
  }
}

}  // namespace
