// The services that live outside the game: advertisements, the rating prompt,
// the leaderboard, the more-apps page, sharing and analytics.
//
// Every operation is a static, fire-and-forget call made on the main thread:
// it returns nothing the caller uses and the caller goes on at once. The ones
// this platform serves forward to one static method of the Java class
// "com/dravenko/utils/NativeUtils" through eng::jni (dropped when there is no
// Java VM or the method is missing); the others do nothing. Each forwarding
// call is traced as "service" {name: the Java method, args: its arguments as
// one text, comma-separated}. Where the game answers a service itself (the
// desktop: ServiceAnswers), the leaderboard, rate, more-games and share
// requests are answered there too, after the Java request.
#pragma once

namespace eng {
class Node;
}

class ThirdPartyInterface {
public:
    ThirdPartyInterface() = delete;

    // --- served on this platform (forwarded to Java) ---
    /// Logs "yaar", "yaar2.5", asks for an interstitial ("showCBInterstitial"),
    /// logs "yaar4", "yaar2".
    static void showInterstitial();
    /// Submits `score` to the game's leaderboard ("submitScore" with the
    /// leaderboard identifier of the build and the score widened to 64 bits).
    static void reportHighScore(int score);
    /// Shows the leaderboards ("showLeaderboards").
    static void showGameCenterInterface();
    /// Opens the rating prompt ("rateNow").
    static void rate();
    /// Shows the more-apps page ("showCBMoreApps").
    static void showMoreApps();
    static void cacheInterstitial();  // "cacheCBInterstitial"
    static void cacheMoreApps();      // "cacheCBMoreApps"
    static void showBannerAd();       // "showAd"
    static void hideBannerAd();       // "hideAd"
    /// A race ended: `score` laps on circuit `track` (1..5), for a local
    /// board where the game keeps one (no Java request).
    static void reportRun(int track, int score);

    // --- accepted and ignored on this platform ---
    /// Shared by the installed answers where there are some (the desktop).
    static void sendTweet(const char* text);
    static void flurryLogEvent(const char* event);
    static void flurryLogEventWithDictionary(const char* event, const char* key, const char* value);
    static void sendFb(const char* text);
    static void initThirdParty();
    static void initChartboost();
    static void initAppirator();
    static void initAdcolony();
    static void playAdcolonyVideo();
    static void initVungle();
    static void playVungleVideo();
    static void initBannerAd();
    static void playSmartVideo();
    static void initFlurry();
    static void initMultiResolution();
    static void rescale(eng::Node* node, float scale);
    static void showGameCenterInterfaceOld();
    static void showGameCenterBanner();
    static void authenticateLocalPlayer();
    static void authenticateLocalPlayerOld();
    static void reportAchievement(const char* achievement, float percent);
    static void SetStatusBarOrientation();
    static void initKamcord();
    static void startRecording();
    static void stopRecording();
    static void KamcordMenu();
    static void start10secRecording();
    /// Meaningless here: always false, and nothing reads it.
    static bool SystemVersionGreaterThanEqual(float version);

    /// The leaderboard identifier this build submits to (18 characters).
    static const char* leaderboardId();
};
