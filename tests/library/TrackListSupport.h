/*
 * Gives library tests a fixture that fills g_SongList and g_CourseList by hand and reads the menu
 * rows back. AddSong and AddCourse append catalogue entries and do not touch the rows, so a test
 * must run the code that builds rows before Rows and the helpers based on it have something to
 * show. Rows copies names and difficulties out of g_SongMenuItems, so callers work on values, not
 * on live row objects. The row list and its selected index are global, so they are cleared before
 * and after the test.
 */
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ProtectedObjectAccess.h"
#include "library/Course.h"
#include "library/LibraryTestSupport.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SortMethod.h"

// A library test with hand-made catalogue entries and an empty row list.
class TrackListTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ClearRows();
    }
    void TearDown() override {
        ClearRows();
        LibraryTest::TearDown();
    }
    static void ClearRows() {
        ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        rows->clear();
        // An empty list has no valid selection, so the index is reset together with the rows.
        g_SelectedItemIndex = -1;
    }

    struct SongSpec {
        SongSpec(std::string name_, std::string pack_ = "", std::vector<float> ratings_ = {1, 2, 3, 4, 5},
                 bool ugc_ = false, bool hidden_ = false, std::string artist_ = "", float bpm_ = 120.0f,
                 bool locked_ = false)
            : name(std::move(name_)), pack(std::move(pack_)), ratings(std::move(ratings_)), ugc(ugc_), hidden(hidden_),
              artist(std::move(artist_)), bpm(bpm_), locked(locked_) {}
        std::string name;
        std::string pack;
        std::vector<float> ratings = {1, 2, 3, 4, 5};
        bool ugc = false;
        bool hidden = false;
        std::string artist;
        float bpm = 120.0f;
        bool locked = false;
    };
    // The list owns the song. The returned pointer survives later AddSong calls, because growing
    // the vector moves the unique_ptrs and not the songs. The name also becomes the key, so two
    // specs with one name share a key.
    SongData* AddSong(const SongSpec& spec) {
        auto song = std::make_unique<SongData>();
        song->m_Name = spec.name;
        song->m_Key = spec.name;
        song->m_PackName = spec.pack;
        // Ratings past the fifth are ignored, and a shorter list leaves the remaining slots as
        // SongData made them: {3, 4} sets slots 0 and 1.
        for (size_t i = 0; i < 5 && i < spec.ratings.size(); ++i) song->m_Rating[i] = spec.ratings[i];
        song->m_IsUgc = spec.ugc;
        song->m_Hidden = spec.hidden;
        song->m_Locked = spec.locked;
        song->m_Artist = spec.artist;
        song->m_HighestBPM = spec.bpm;
        song->m_LowestBPM = spec.bpm;
        g_SongList.push_back(std::move(song));
        return g_SongList.back().get();
    }
    SongData* AddSong(const std::string& name, const std::string& pack = "") { return AddSong(SongSpec{name, pack}); }
    Course* AddCourse(const std::string& name, std::initializer_list<SongData*> songs, bool ranked = false) {
        auto course = std::make_unique<Course>();
        course->m_Name = name;
        course->m_Key = name;
        course->m_Ranking = ranked;
        for (SongData* song : songs) course->m_Songs.emplace_back(song, 2);
        g_CourseList.push_back(std::move(course));
        return g_CourseList.back().get();
    }

    // The rows as (name, difficulty) pairs in list order.
    static std::vector<std::pair<std::string, int>> Rows() {
        ProtectedObjectAccess<std::vector<std::unique_ptr<SongMenuItem>>> rows(g_SongMenuItemsMutex, g_SongMenuItems);
        std::vector<std::pair<std::string, int>> out;
        for (const auto& row : *rows) out.emplace_back(row->GetName(), row->m_Difficulty);
        return out;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& row : Rows()) out.push_back(row.first);
        return out;
    }
    static int RowCount(const std::string& name) {
        int n = 0;
        for (const auto& row : Rows()) n += row.first == name;
        return n;
    }
    // Returns the first match or -1. A negative difficulty matches rows of whatever difficulty.
    static int IndexOf(const std::string& name, int difficulty = -1) {
        const auto rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].first == name && (difficulty < 0 || rows[i].second == difficulty)) return static_cast<int>(i);
        return -1;
    }
};
