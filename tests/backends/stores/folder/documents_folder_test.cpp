// The desktop's score folder: where user-dirs.dirs points, what it may not
// point at, and making the folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/stores/folder/documents_folder.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;

class DocumentsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time apart; what an earlier run with
        // the same id left is cleared first.
        home = fs::temp_directory_path() / ("korvela-documents-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / ".config");
    }
    void TearDown() override {
        // remove_all can't empty a folder its owner may not write to, so the rights come back
        // first. This reaches home alone, not the folders in it.
        fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(home);
    }
    void write_dirs(const fs::path& config, const std::string& text) {
        fs::create_directories(config);
        // Opening truncates, so each call replaces the last text, and the unnamed stream closes at
        // the end of the statement, before anything reads the file.
        std::ofstream(config / "user-dirs.dirs") << text;
    }
    fs::path home;
};

TEST_F(DocumentsFolder, WithoutUserDirsItIsDocumentsInHome) {
    // The second argument is the configuration home; empty, it means .config in the home folder,
    // which exists here but holds no user-dirs.dirs.
    EXPECT_EQ(documents_folder(home.string(), ""), home / "Documents");
}

TEST_F(DocumentsFolder, UserDirsEntries) {
    // Put before each entry, so the reader must pass over a comment and another folder's key to
    // find the documents line.
    const std::string head = "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
    // In the file, \" inside the quotes stands for a plain quote, so $HOME/My \"Files\" gives a
    // folder named My "Files". Of two entries the later one counts: B, not A.
    const std::vector<std::pair<std::string, fs::path>> cases = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"\n", home / "My \"Files\""},
        {"XDG_DOCUMENTS_DIR=\"/srv/class/docs\"\n", "/srv/class/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
        {"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "B"},
        // Forms the desktop does not write are passed over.
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=$HOME/Unquoted\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", home / "Documents"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/Indented\"\n", home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"${HOME}/Braced\"\n", home / "Documents"},
        {"", home / "Documents"},
    };
    for (const auto& [entry, expected] : cases) {
        write_dirs(home / ".config", head + entry);
        EXPECT_EQ(documents_folder(home.string(), ""), expected) << entry;
    }
}

TEST_F(DocumentsFolder, ConfigHomeIsReadWhenAbsolute) {
    write_dirs(home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n");
    write_dirs(home / "elsewhere", "XDG_DOCUMENTS_DIR=\"$HOME/FromConfigHome\"\n");
    EXPECT_EQ(documents_folder(home.string(), (home / "elsewhere").string()), home / "FromConfigHome");
    // A relative configuration home is passed over, and the one in .config is read instead.
    EXPECT_EQ(documents_folder(home.string(), "elsewhere"), home / "FromDotConfig");
}

TEST_F(DocumentsFolder, ScoreFolderIsMadeWithTheDocumentsFolder) {
    std::string error;
    // SetUp makes no Documents folder, so both levels have to be created here.
    const fs::path folder = make_documents_scores_folder(home.string(), "", error);
    EXPECT_EQ(folder, home / "Documents" / "korvela scores");
    EXPECT_TRUE(fs::is_directory(folder)) << error;
    // A second start finds it there and keeps what it holds.
    std::ofstream(folder / "!BANNA.QX1") << "kept";
    EXPECT_EQ(make_documents_scores_folder(home.string(), "", error), folder);
    EXPECT_TRUE(fs::exists(folder / "!BANNA.QX1"));
}

TEST_F(DocumentsFolder, FailuresSayWhy) {
    std::string error;
    // Without a home folder there is nowhere to go: the path comes back empty and the error names
    // the variable.
    EXPECT_TRUE(make_documents_scores_folder("", "", error).empty());
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;

    fs::create_directories(home / "Documents");
    std::ofstream(home / "Documents" / "korvela scores") << "a file, not a folder";
    // Cleared, so that the text checked next can only come from this call.
    error.clear();
    EXPECT_TRUE(make_documents_scores_folder(home.string(), "", error).empty());
    EXPECT_NE(error.find("korvela scores"), std::string::npos) << error;

    if (::geteuid() != 0) {  // root may write anywhere
        // Removed before the rights are taken away, since deleting a file needs write permission
        // on its folder.
        fs::remove(home / "Documents" / "korvela scores");
        // Read and search without write: the folder can be looked into, but nothing can be made in
        // it.
        fs::permissions(home / "Documents", fs::perms::owner_read | fs::perms::owner_exec);
        error.clear();
        EXPECT_TRUE(make_documents_scores_folder(home.string(), "", error).empty());
        // Without its first letter the word matches in either case, "Permission" or "permission".
        EXPECT_NE(error.find("ermission"), std::string::npos) << error;
        // Given back here because TearDown restores the rights of home alone.
        fs::permissions(home / "Documents", fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace korvela
