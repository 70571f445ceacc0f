// The local board of best scores: for each circuit its five best runs with
// the day each was made, in "scores.txt" in the writable directory, one
// "TRACK SCORE YYYY-MM-DD" a line, best first. It is read and written like
// the other save files: never through a link, never waited on, replaced
// whole and durably; a damaged line is skipped (one warning), and a file
// that is there but cannot be used is left as it is (and no score is kept
// while it is). Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

struct BoardEntry {
    int score = 0;
    std::string date;  // YYYY-MM-DD, the player's local day
};

// By circuit (index 0 is circuit 1), best first, at most kBoardSize each.
inline constexpr int kBoardSize = 5;
using ScoreBoard = std::array<std::vector<BoardEntry>, 5>;

/// The board as the file holds it.
ScoreBoard readScoreBoard();

/// Enters a run of `score` laps on circuit `track` (1..5), made on `date`,
/// if it is among that circuit's best (an equal score keeps the earlier one
/// first); runs of 0 laps are not entered. True if the board changed and was
/// saved.
bool recordBoardScore(int track, int score, const std::string& date);

/// Today in the player's time zone, as the board writes it.
std::string boardDate();
