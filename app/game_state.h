// The state that screens share: plain variables living from load to exit.
// Nothing resets them as a whole; each screen changes only what it names, so a
// race continues the cars' angles where the previous race left them. What
// reaches the next launch is copied to the store and the unlock files.
#pragma once

#include "engine/json.h"

#include <string>

// Coin bank, score and records.
extern int total;        // coins owned ("Distance" in the store)
extern int score;        // laps in the current race
extern int highScore;    // best score ("HIGHSCORE")
extern int totalRounds;  // game overs since launch

// Selections, unlocks and settings.
extern int carSelected;    // 0..4 ("CarChoose")
extern int trackSelected;  // 0..4 ("TrackChoose")
extern int vehicles[5];    // 1 = car owned ("vehicles.txt")
extern int tracks[5];      // 1 = circuit owned ("character.txt")
extern bool musicValue;    // sound on; every launch starts with it on

// Race motion and race state. Angles in degrees, speeds in degrees per frame.
extern float a;             // the player's angle on its ring
extern float b, c, d, e;    // opponents 1 to 4
extern int slow, fast;      // brake half / throttle half held
extern float speedLimit, brakeLimit, speedFactor, brakeFactor;  // the chosen car's tuning
extern int var1, var2, var3, var4;  // opponent k is on the circuit
extern int coinSound;       // the coin chimed in this lap
extern int coinSound2;      // the same for a second coin
extern bool gameOverValue;  // the race ended in a crash

// Layout: the current screen's scale from the 1136 x 640 layout to the window.
extern float factorX, factorY, minVal;

// Text buffers for numbers on screen or sent to a service.
extern char ca[32];    // "%i" of total
extern char ch[32];    // "%02d" of score
extern char high[32];  // "%i" of highScore
extern char sco[32];   // "%i" of score
extern char sc[32];    // "%i" of score, for sharing

namespace game_state {

// Sets a global by its name from text ("total=50", "vehicles=1,1,0,0,0",
// "musicValue=false"); false with a reason when the name or value is wrong.
bool set(const std::string& name, const std::string& value, std::string& error);
// The same check without setting anything.
bool check(const std::string& name, const std::string& value, std::string& error);
// Every global by its name.
void write(eng::JsonWriter& out);

}  // namespace game_state
