#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "contentgen/AudioWriters.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "library/Course.h"
#include "library/PlayerCourseRanks.h"
#include "library/ProductManager.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "support/TestSupport.h"

// A headless game whose asset folder and game folder ("saves" below it) are a
// fresh temp folder (the working directory during the test), with an empty
// catalogue before and after each test.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_OldDir = std::filesystem::current_path();
        // The log stays where it is; the temp folder sees it as its own logs folder.
        Logger::Get() << "library test in " << m_Dir.Str() << "\n";
        std::filesystem::create_directories(m_OldDir / "logs");
        std::filesystem::create_directory_symlink(m_OldDir / "logs", m_Dir.Path() / "logs");
        std::filesystem::current_path(m_Dir.Path());
        m_Game = std::make_unique<Game>();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        g_Game = m_Game.get();
        Reset();
    }
    void TearDown() override {
        Reset();
        // The game's end stops the narrator and waits for the title music
        // loaders, which still ask for the global game until then.
        m_Game.reset();
        g_Game = nullptr;
        std::filesystem::current_path(m_OldDir);
    }
    static void Reset() {
        g_CourseList.clear();
        ClearSongLibrary();
        g_ArtistsJson = nlohmann::json();
        ProductManager::Get().m_InstalledProducts = {""};
        PlayerCourseRanks::Get().m_ScoreRank = 0;
        PlayerCourseRanks::Get().m_TimeRank = 0;
    }

    std::string Abs(const std::string& relative) const { return m_Dir.Str() + "/" + relative; }
    void Write(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(contentgen::WriteText(Abs(relative), text));
    }
    void Write(const std::string& relative, const nlohmann::json& value) { Write(relative, value.dump()); }
    std::string Read(const std::string& relative) const { return testsupport::ReadFile(Abs(relative)); }

    // Registers an expansion as the expansion scan would.
    void Install(const std::string& product, const std::string& folder) {
        m_Game->m_DlcFolderByName[product] = folder;
        ProductManager::Get().m_InstalledProducts.push_back(product);
    }

    testsupport::TempDir m_Dir;
    std::filesystem::path m_OldDir;
    std::unique_ptr<Game> m_Game;
};

inline SongData* Entry(size_t index) { return index < g_SongList.size() ? g_SongList[index].get() : nullptr; }
