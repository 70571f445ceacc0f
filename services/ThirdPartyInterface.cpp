/*
 * Turns game requests into traced static Java calls and passes some of them on to an answerer
 * inside the game. Requests without arguments go through forward(), while the score submission
 * builds its own call for its string and long. Leaderboard, rating and more-games requests then
 * reach the installed ServiceAnswers; run reports and shared text go there alone. The one piece of
 * shared state is the pointer behind answers(), empty until install() fills it and looked up again
 * on each request, so a host can install at a later point.
 */
#include "services/ThirdPartyInterface.h"
#include "services/ServiceAnswers.h"

#include "engine/jni_bridge.h"
#include "engine/log.h"

#include <memory>
#include <string>
#include <string_view>

#ifndef LAPTAP_LEADERBOARD_ID
#error "LAPTAP_LEADERBOARD_ID must be set by the build"
#endif

namespace {

constexpr const char* kServicesClass = "com/dravenko/utils/NativeUtils";
constexpr std::string_view kLeaderboardId = LAPTAP_LEADERBOARD_ID;
// Stops the build when the configured identifier has the wrong length, before a score could be
// submitted under it.
static_assert(kLeaderboardId.size() == 18, "the leaderboard identifier is 18 characters");

// Every request without arguments has the signature "()V".
void forward(const char* method) {
    // Traced before the call, so the request is on record even when no Java method receives it.
    eng::trace::event("service", {{"name", method}, {"args", ""}});
    eng::jni::callStatic(kServicesClass, method, "()V");
}

std::unique_ptr<ServiceAnswers>& answers() {
    // Created on first use, so installing does not depend on the order in which globals are
    // initialised.
    static std::unique_ptr<ServiceAnswers> a;
    return a;
}

}  // namespace

ServiceAnswers* ServiceAnswers::installed() { return answers().get(); }
// Replacing the answers destroys the previous ones, and pointers obtained from installed() before
// that no longer hold. Passing null returns to having none.
void ServiceAnswers::install(std::unique_ptr<ServiceAnswers> a) { answers() = std::move(a); }

void ThirdPartyInterface::showInterstitial() {
    eng::logLine("yaar");
    eng::logLine("yaar2.5");
    forward("showCBInterstitial");
    eng::logLine("yaar4");
    eng::logLine("yaar2");
}

void ThirdPartyInterface::reportHighScore(int score) {
    // Joins both arguments with a comma for the trace; a score of 12 gives the identifier followed
    // by ",12".
    std::string args = std::string(kLeaderboardId) + "," + std::to_string(score);
    eng::trace::event("service", {{"name", "submitScore"}, {"args", args}});
    // The signature reads as a String and a long, returning void. The int is therefore widened
    // with javaLong() to match the J.
    eng::jni::callStatic(kServicesClass, "submitScore", "(Ljava/lang/String;J)V",
                         {eng::jni::Arg(kLeaderboardId), eng::jni::Arg::javaLong(score)});
}

void ThirdPartyInterface::showGameCenterInterface() {
    forward("showLeaderboards");
    if (ServiceAnswers* a = ServiceAnswers::installed()) a->showLeaderboard();
}

void ThirdPartyInterface::rate() {
    forward("rateNow");
    if (ServiceAnswers* a = ServiceAnswers::installed()) a->rate();
}

void ThirdPartyInterface::showMoreApps() {
    forward("showCBMoreApps");
    if (ServiceAnswers* a = ServiceAnswers::installed()) a->showMoreGames();
}

void ThirdPartyInterface::reportRun(int track, int score) {
    if (ServiceAnswers* a = ServiceAnswers::installed()) a->recordScore(track, score);
}
void ThirdPartyInterface::cacheInterstitial() { forward("cacheCBInterstitial"); }
void ThirdPartyInterface::cacheMoreApps() { forward("cacheCBMoreApps"); }
void ThirdPartyInterface::showBannerAd() { forward("showAd"); }
void ThirdPartyInterface::hideBannerAd() { forward("hideAd"); }

// The view was built from a terminated string and spans it whole, so its data() is a usable C
// string.
const char* ThirdPartyInterface::leaderboardId() { return kLeaderboardId.data(); }

// Sharing has no Java service behind it; the installed answers, if any,
// share the line themselves.
void ThirdPartyInterface::sendTweet(const char* text) {
    // Null becomes empty text, because building a std::string from a null pointer is undefined.
    if (ServiceAnswers* a = ServiceAnswers::installed()) a->share(text ? text : "");
}

// Analytics, video ads, banners, recording and achievements have no service
// behind them on this platform.
void ThirdPartyInterface::flurryLogEvent(const char*) {}
void ThirdPartyInterface::flurryLogEventWithDictionary(const char*, const char*, const char*) {}
void ThirdPartyInterface::sendFb(const char*) {}
void ThirdPartyInterface::initThirdParty() {}
void ThirdPartyInterface::initChartboost() {}
void ThirdPartyInterface::initAppirator() {}
void ThirdPartyInterface::initAdcolony() {}
void ThirdPartyInterface::playAdcolonyVideo() {}
void ThirdPartyInterface::initVungle() {}
void ThirdPartyInterface::playVungleVideo() {}
void ThirdPartyInterface::initBannerAd() {}
void ThirdPartyInterface::playSmartVideo() {}
void ThirdPartyInterface::initFlurry() {}
void ThirdPartyInterface::initMultiResolution() {}
void ThirdPartyInterface::rescale(eng::Node*, float) {}
void ThirdPartyInterface::showGameCenterInterfaceOld() {}
void ThirdPartyInterface::showGameCenterBanner() {}
void ThirdPartyInterface::authenticateLocalPlayer() {}
void ThirdPartyInterface::authenticateLocalPlayerOld() {}
void ThirdPartyInterface::reportAchievement(const char*, float) {}
void ThirdPartyInterface::SetStatusBarOrientation() {}
void ThirdPartyInterface::initKamcord() {}
void ThirdPartyInterface::startRecording() {}
void ThirdPartyInterface::stopRecording() {}
void ThirdPartyInterface::KamcordMenu() {}
void ThirdPartyInterface::start10secRecording() {}
bool ThirdPartyInterface::SystemVersionGreaterThanEqual(float) { return false; }
