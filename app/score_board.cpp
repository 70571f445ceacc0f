/*
 * Turns the board into lines of text and back, keeping no board between calls. readScoreBoard
 * parses, checks and sorts the file; recordBoardScore reads it afresh, adds one run and writes the
 * whole text back. Both sort and trim through sortBoard, so the last entry of a full circuit is
 * its lowest score. The two share gKeepFile, which a read sets and the recording obeys.
 */
#include "app/score_board.h"

#include "engine/files.h"
#include "engine/log.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>

namespace {

constexpr const char* kFileName = "scores.txt";
// A full board written here is 25 lines of at most 24 bytes, 600 in all, far below this limit.
constexpr size_t kMaxBytes = 64 * 1024;

std::string path() { return eng::writableDir() + kFileName; }

// Checks the shape, not the calendar: 2024-02-31 passes. The size test comes first, so the indices
// used below exist.
bool isDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return false;
    return true;
}

void sortBoard(ScoreBoard& board) {
    for (auto& entries : board) {
        // Stable: among equal scores the earlier one keeps its place.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BoardEntry& a, const BoardEntry& b) { return a.score > b.score; });
        if (entries.size() > size_t(kBoardSize)) entries.resize(kBoardSize);
    }
}

// What the last read found: a file the game must leave alone keeps the board
// in memory only.
bool gKeepFile = false;

}  // namespace

ScoreBoard readScoreBoard() {
    ScoreBoard board;
    gKeepFile = false;
    eng::SaveFileRead file = eng::readSaveFile(path(), kMaxBytes);
    switch (file.status) {
    case eng::SaveFileRead::Status::Missing: return board;
    case eng::SaveFileRead::Status::Refused:
        gKeepFile = true;
        eng::logWarning("SCORES: %s cannot be read (%s); leaving it as it is", path().c_str(), file.fault.c_str());
        return board;
    case eng::SaveFileRead::Status::TooLarge:
        gKeepFile = true;
        eng::logWarning("SCORES: %s is not a board of scores (larger than %zu bytes); leaving it as it is",
                        path().c_str(), kMaxBytes);
        return board;
    case eng::SaveFileRead::Status::Read: break;
    }
    std::istringstream in(file.content);
    int damaged = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        long long track = 0, score = 0;
        std::string date, rest;
        // A fourth word also makes the line damaged. The score is read as long long so that
        // 3000000000 is refused here instead of being narrowed to int.
        if (!(words >> track >> score >> date) || (words >> rest) || track < 1 || track > 5 || score < 1 ||
            score > 2147483647 || !isDate(date)) {
            ++damaged;
            continue;
        }
        board[size_t(track - 1)].push_back({int(score), date});
    }
    if (damaged > 0) eng::logWarning("SCORES: %s: %d damaged line(s) skipped", path().c_str(), damaged);
    sortBoard(board);
    return board;
}

bool recordBoardScore(int track, int score, const std::string& date) {
    if (track < 1 || track > 5 || score < 1 || !isDate(date)) return false;
    ScoreBoard board = readScoreBoard();
    auto& entries = board[size_t(track - 1)];
    // On a full circuit with 9 7 5 4 3, another 3 ends here without a write; a 4 goes in behind
    // the earlier 4 and pushes the 3 out.
    if (entries.size() == size_t(kBoardSize) && entries.back().score >= score) return false;
    entries.push_back({score, date});
    sortBoard(board);
    if (gKeepFile) return false;
    std::string text;
    // Damaged lines never reached the board, so this rewrite drops them from the file.
    for (int t = 0; t < 5; ++t)
        for (const BoardEntry& e : board[size_t(t)])
            text += std::to_string(t + 1) + " " + std::to_string(e.score) + " " + e.date + "\n";
    return eng::writeFileDurably(path(), text);
}

std::string boardDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}
