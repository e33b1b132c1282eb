// The installation: cmake --install puts the program, its manual and its
// completions for bash, zsh and fish where a Unix system looks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/process.h"

namespace fs = std::filesystem;

namespace {

// Installs the built program into a throwaway prefix and checks where its files land, that the
// program may be executed, that the manual equals its source and which version the installed copy
// prints. The prefix must exist before the install and is removed when the test's scope ends,
// early ASSERT returns included.
struct TempPrefix {
  fs::path path;
  TempPrefix() {
    std::string pattern = (fs::temp_directory_path() / "numerava-install-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path stays empty, which the test asserts on.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempPrefix() {
    // With an error_code remove_all reports failure without throwing from the destructor.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

TEST(Install, PutsTheProgramInBinAndTheManualInMan1) {
  TempPrefix prefix;
  ASSERT_FALSE(prefix.path.empty());
  ProcessResult install =
      RunProcess({NUMERAVA_CMAKE, "--install", NUMERAVA_BUILD_DIR, "--prefix", prefix.path.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  fs::path program = prefix.path / "bin" / "numerava";
  fs::path manual = prefix.path / "share" / "man" / "man1" / "numerava.1";
  ASSERT_TRUE(fs::is_regular_file(program)) << install.out;
  ASSERT_TRUE(fs::is_regular_file(manual)) << install.out;
  // Where bash-completion looks for a command's completion: under its name.
  fs::path completion = prefix.path / "share" / "bash-completion" / "completions" / "numerava";
  EXPECT_EQ(FileText(completion), FileText(NUMERAVA_SOURCE_DIR "/doc/numerava.bash-completion"));
  // And where zsh and fish look for a package's own.
  EXPECT_EQ(FileText(prefix.path / "share" / "zsh" / "vendor-completions" / "_numerava"),
            FileText(NUMERAVA_SOURCE_DIR "/doc/_numerava"));
  EXPECT_EQ(FileText(prefix.path / "share" / "fish" / "vendor_completions.d" / "numerava.fish"),
            FileText(NUMERAVA_SOURCE_DIR "/doc/numerava.fish"));
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  EXPECT_EQ(FileText(manual), FileText(ManualSource()));

  // The installed program is the one just built.
  std::vector<std::string> command = ProgramCommand(program.string());
  command.push_back("--version");
  ProcessResult version = RunProcess(command);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "numerava " NUMERAVA_VERSION "\n");
}

}  // namespace
