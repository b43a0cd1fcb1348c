// Opening the maker's address: the browser command cut at its placeholder, the
// default browser found the way the desktop finds it (mimeapps.list, desktop
// entries, $BROWSER) in temp folders, and what gets started, through fake
// xdg-open and browser programs on PATH. Nothing real is started.
#include "app/browser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/fake_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::ScopedEnv;
using tarvex::test::TempDir;
namespace fs = std::filesystem;

struct CutCase {
  const char* name;
  const char* command;
  const char* cut;
};

class BrowserCommandCut : public testing::TestWithParam<CutCase> {};

TEST_P(BrowserCommandCut, DropsThePlaceholderAndWhatFollows) {
  EXPECT_EQ(CutAtBrowserPlaceholder(GetParam().command), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BrowserCommandCut,
    testing::Values(
        CutCase{"quoted_with_arguments_after", "\"/opt/web browser/run\" -nohome \"%1\" -extra",
                "\"/opt/web browser/run\" -nohome "},
        CutCase{"bare", "browser %1 --new", "browser "},
        CutCase{"none", "browser --private", "browser --private"},
        CutCase{"desktop_url", "firefox-esr %u", "firefox-esr "},
        CutCase{"desktop_urls_quoted", "chromium \"%U\" --x", "chromium "},
        CutCase{"desktop_files", "viewer %F", "viewer "},
        CutCase{"browser_variable", "w3m %s", "w3m "},
        CutCase{"quoted_wins_over_earlier_bare", "b %1 \"%1\"", "b %1 "},
        CutCase{"percent_escape_is_no_placeholder", "app --rate=%%u %u", "app --rate=%%u "},
        CutCase{"other_field_codes_stay", "app %i %u", "app %i "},
        CutCase{"at_the_start", "%1", ""}, CutCase{"lone_percent_at_end", "app 5%", "app 5%"},
        CutCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> words;
};

class CommandLineWords : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineWords, SplitAtBlanksOutsideQuotes) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineWords,
    testing::Values(
        SplitCase{"plain", "browser  --new http://x/", {"browser", "--new", "http://x/"}},
        SplitCase{"quoted_path", "\"/opt/web browser/run\" a", {"/opt/web browser/run", "a"}},
        SplitCase{"escapes_in_quotes",
                  "p \"say \\\"hi\\\" \\$HOME \\\\ \\n\"",
                  {"p", "say \"hi\" $HOME \\ \\n"}},
        SplitCase{"empty_quotes_are_a_word", "p \"\" q", {"p", "", "q"}},
        SplitCase{"joined", "p --a=\"b c\"d", {"p", "--a=b cd"}}, SplitCase{"blank", "  \t ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A desktop whose folders all lie in a temp folder.
class DesktopFixture : public testing::Test {
 protected:
  void SetUp() override {
    env_.Set("HOME", (dir_ / "home").string());
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.Set("XDG_CONFIG_DIRS", (dir_ / "etc-xdg").string());
    env_.Set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.Set("XDG_DATA_DIRS", (dir_ / "share").string());
    env_.Unset("XDG_CURRENT_DESKTOP");
    env_.Unset("BROWSER");
  }
  void Entry(const std::string& folder, const std::string& id, const std::string& exec) {
    WriteText(dir_ / folder / "applications" / id,
              "[Desktop Entry]\nType=Application\nName=Web\n# Exec=commented\nExec=" + exec +
                  "\n\n[Desktop Action new]\nExec=wrong --action\n");
  }
  void MimeApps(const fs::path& file, const std::string& lines) {
    WriteText(file,
              "[Added Associations]\nx-scheme-handler/http=added.desktop\n\n"
              "[Default Applications]\n" +
                  lines);
  }
  CString Query(const std::string& key) {
    CString out = "untouched";
    last_rc_ = QueryRegistryValue(HKEY_CLASSES_ROOT, key.c_str(), out);
    return out;
  }

  TempDir dir_;
  ScopedEnv env_;
  LONG last_rc_ = 0;
};

TEST_F(DesktopFixture, WebPagesBelongToTheDefaultBrowserEntry) {
  Entry("share", "web-one.desktop", "/usr/bin/web-one --new-window %u");
  MimeApps(dir_ / "config" / "mimeapps.list",
           "x-scheme-handler/http=missing.desktop;web-one.desktop;\n");
  EXPECT_EQ(Query(".htm"), "web-one.desktop");
  EXPECT_EQ(last_rc_, ERROR_SUCCESS);
  EXPECT_EQ(Query("web-one.desktop\\shell\\open\\command"), "/usr/bin/web-one --new-window %u");
}

TEST_F(DesktopFixture, LookupOrder) {
  Entry("share", "a.desktop", "a %u");
  Entry("data", "b.desktop", "b\\s--x %U");  // the user's own entry; \s is a blank
  Entry("share", "vendor/c.desktop", "c %u");
  // The desktop's own list comes before the common one; configuration before data.
  MimeApps(dir_ / "share" / "applications" / "mimeapps.list", "x-scheme-handler/http=a.desktop\n");
  EXPECT_EQ(Query(".htm"), "a.desktop");
  MimeApps(dir_ / "etc-xdg" / "mimeapps.list", "text/html=b.desktop\n");
  EXPECT_EQ(Query(".htm"), "a.desktop") << "the scheme handler wins over text/html";
  MimeApps(dir_ / "etc-xdg" / "mimeapps.list", "x-scheme-handler/http=b.desktop\n");
  EXPECT_EQ(Query(".htm"), "b.desktop");
  EXPECT_EQ(Query("b.desktop\\shell\\open\\command"), "b --x %U");
  env_.Set("XDG_CURRENT_DESKTOP", "Test:Other");
  MimeApps(dir_ / "etc-xdg" / "other-mimeapps.list", "x-scheme-handler/http=vendor-c.desktop\n");
  EXPECT_EQ(Query(".htm"), "vendor-c.desktop");
  EXPECT_EQ(Query("vendor-c.desktop\\shell\\open\\command"), "c %u");
}

TEST_F(DesktopFixture, BrowserVariableWhenNoEntryServes) {
  env_.Set("BROWSER", "::w3m %s:lynx");
  EXPECT_EQ(Query(".htm"), "BROWSER");
  EXPECT_EQ(Query("BROWSER\\shell\\open\\command"), "w3m %s");
}

TEST_F(DesktopFixture, NothingFoundLeavesTheOutputUntouched) {
  MimeApps(dir_ / "config" / "mimeapps.list", "x-scheme-handler/http=gone.desktop\n");
  EXPECT_EQ(Query(".htm"), "untouched");
  EXPECT_EQ(last_rc_, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query("gone.desktop\\shell\\open\\command"), "untouched");
  EXPECT_EQ(Query("../../etc/passwd\\shell\\open\\command"), "untouched");
  EXPECT_EQ(Query("unknown"), "untouched");
}

TEST_F(DesktopFixture, ACommandTooLongForTheValueIsRefused) {
  Entry("share", "long.desktop", "/usr/bin/long " + std::string(300, 'x') + " %u");
  MimeApps(dir_ / "config" / "mimeapps.list", "x-scheme-handler/http=long.desktop\n");
  EXPECT_EQ(Query("long.desktop\\shell\\open\\command"), "untouched");
  EXPECT_EQ(last_rc_, ERROR_MORE_DATA);
}

// Fake programs in a bin folder that alone makes up PATH: each writes its
// arguments, one a line, to a file of its own.
class OpenInBrowserTest : public DesktopFixture {
 protected:
  void SetUp() override {
    DesktopFixture::SetUp();
    fs::create_directories(bin_);
    env_.Set("PATH", bin_.string());
  }
  fs::path FakeProgram(const std::string& name, int exit_code) {
    return tarvex::test::MakeFakeProgram(bin_, name, exit_code);
  }
  static std::string Recorded(const fs::path& record) {
    return tarvex::test::FakeProgramArguments(record);
  }

  fs::path bin_ = dir_ / "bin";
  const char* kAddress = "http://www.halvorik.example/";
};

TEST_F(OpenInBrowserTest, TheDesktopOpensTheAddress) {
  const fs::path opener = FakeProgram("xdg-open", 0);
  const fs::path browser = FakeProgram("web-one", 0);
  Entry("share", "web-one.desktop", "web-one %u");
  MimeApps(dir_ / "config" / "mimeapps.list", "x-scheme-handler/http=web-one.desktop\n");
  EXPECT_TRUE(OpenInBrowser(kAddress, 5));
  EXPECT_EQ(Recorded(opener), std::string(kAddress) + "\n");
  EXPECT_FALSE(fs::exists(browser));
}

TEST_F(OpenInBrowserTest, WithoutTheDesktopOpenerTheBrowserCommandIsStarted) {
  const fs::path browser = FakeProgram("web one", 0);
  Entry("share", "web-one.desktop", "\"" + (bin_ / "web one").string() + "\" --new \"%u\" --after");
  MimeApps(dir_ / "config" / "mimeapps.list", "x-scheme-handler/http=web-one.desktop\n");
  EXPECT_TRUE(OpenInBrowser(kAddress, 5));
  EXPECT_EQ(Recorded(browser), "--new\n" + std::string(kAddress) + "\n");
}

TEST_F(OpenInBrowserTest, BrowserVariableIsTheLastResort) {
  const fs::path browser = FakeProgram("textweb", 0);
  env_.Set("BROWSER", "textweb -dump %s");
  EXPECT_TRUE(OpenInBrowser(kAddress, 5));
  EXPECT_EQ(Recorded(browser), "-dump\n" + std::string(kAddress) + "\n");
}

TEST_F(OpenInBrowserTest, NoWayToOpenGivesFalse) {
  EXPECT_FALSE(OpenInBrowser(kAddress, 5)) << "no opener, no browser";
  Entry("share", "gone.desktop", "no-such-browser %u");
  MimeApps(dir_ / "config" / "mimeapps.list", "x-scheme-handler/http=gone.desktop\n");
  EXPECT_FALSE(OpenInBrowser(kAddress, 5)) << "the browser program is missing";
}

}  // namespace
