/*
 * Checks how open_web_page hands an address to an outside program: xdg-open first, then the
 * program named by BROWSER, else none. The fixture swaps PATH for a temporary folder so only the
 * fake openers it writes can be found. Each test compares what a fake recorded with the exact
 * address, and checks that a trap file, which only a shell command could create, never appears.
 */
#include "player/web_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

// Fake openers in a folder of their own that becomes the whole PATH: each
// writes how many arguments it got, the arguments one a line, and "END".
class WebPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    const char* browser = std::getenv("BROWSER");
    // A missing PATH is kept as empty, while the optional tells an unset BROWSER apart from an
    // empty one, so TearDown can put either back.
    m_sOldPath = path ? path : "";
    if (browser) m_sOldBrowser = browser;
    // From here on only programs written into the temporary folder can be started by name.
    setenv("PATH", m_rDir.path().c_str(), 1);
    unsetenv("BROWSER");
  }
  void TearDown() override {
    setenv("PATH", m_sOldPath.c_str(), 1);
    if (m_sOldBrowser) {
      setenv("BROWSER", m_sOldBrowser->c_str(), 1);
    } else {
      unsetenv("BROWSER");
    }
  }

  void add_program(const std::string& name) {
    {
      std::ofstream script(m_rDir.file(name));
      // With the one argument "a b" the script writes "1\na b\nEND\n"; quoting "$@" keeps every
      // argument whole.
      script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" END > '" << m_rDir.file(name + ".out") << "'\n";
    }
    // Without the execute bits the script would be present but could not be started.
    std::filesystem::permissions(m_rDir.file(name), std::filesystem::perms::owner_all);
  }

  // What the program wrote, once it has written all of it.
  std::string arguments_of(const std::string& name) {
    std::string written;
    // Polls because the opener may still be running when open_web_page returns; a file that does
    // not yet end in "END\n" is still being written.
    const bool done = wait_until([&] {
      std::ifstream in(m_rDir.file(name + ".out"));
      std::stringstream text;
      text << in.rdbuf();
      written = text.str();
      return written.size() >= 4 && written.compare(written.size() - 4, 4, "END\n") == 0;
    });
    EXPECT_TRUE(done) << name << " did not run";
    return written;
  }

  TempDirC m_rDir;
  std::string m_sOldPath;
  std::optional<std::string> m_sOldBrowser;
};

TEST_F(WebPageTest, XdgOpenGetsTheAddressAsItsOneArgumentWithNoShellBetween) {
  add_program("xdg-open");
  const std::string trap = m_rDir.file("touched");
  // Each address holds shell syntax that would create the trap file if it passed through a shell,
  // and "--help" must arrive as plain text.
  const std::string addresses[] = {
      "https://kalindro.example/quirn",
      "https://kalindro.example/a page?x=1&y=2#top",
      "https://kalindro.example/; touch " + trap,
      "$(touch " + trap + ") `touch " + trap + "` | touch " + trap + " && touch " + trap,
      "'single' \"double\" \\back * ? ~ > " + trap,
      "--help",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    // Removed so that arguments_of cannot read the previous address's output.
    std::filesystem::remove(m_rDir.file("xdg-open.out"));
    EXPECT_EQ(open_web_page(address.c_str()), WebPageLauncherE::XDG_OPEN);
    EXPECT_EQ(arguments_of("xdg-open"), "1\n" + address + "\nEND\n");
  }
  EXPECT_FALSE(std::filesystem::exists(trap));
}

TEST_F(WebPageTest, BrowserVariableWhenXdgOpenCannotBeStarted) {
  add_program("fake-browser");
  const std::string address = "https://kalindro.example/quirn; touch " + m_rDir.file("touched");
  struct CaseC {
    std::string m_sBrowser;
  } cases[] = {{"fake-browser"}, {m_rDir.file("fake-browser")}};
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.m_sBrowser);
    std::filesystem::remove(m_rDir.file("fake-browser.out"));
    setenv("BROWSER", c.m_sBrowser.c_str(), 1);
    EXPECT_EQ(open_web_page(address.c_str()), WebPageLauncherE::BROWSER);
    EXPECT_EQ(arguments_of("fake-browser"), "1\n" + address + "\nEND\n");
  }
  EXPECT_FALSE(std::filesystem::exists(m_rDir.file("touched")));
}

TEST_F(WebPageTest, NothingWhenNeitherCanBeStarted) {
  EXPECT_EQ(open_web_page("https://kalindro.example/quirn"), WebPageLauncherE::NONE);
  setenv("BROWSER", "", 1);
  EXPECT_EQ(open_web_page("https://kalindro.example/quirn"), WebPageLauncherE::NONE);
  setenv("BROWSER", "no-such-browser", 1);
  EXPECT_EQ(open_web_page("https://kalindro.example/quirn"), WebPageLauncherE::NONE);
  // Present but not a program.
  std::ofstream(m_rDir.file("xdg-open")) << "not a program\n";
  EXPECT_EQ(open_web_page("https://kalindro.example/quirn"), WebPageLauncherE::NONE);
}

}  // namespace
