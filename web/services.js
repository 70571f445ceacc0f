// The services' requests in the browser, where the Java component takes them
// on a phone: they come here by the Java methods' names
// (engine/src/jni_bridge_web.cpp). What the player sees of them is the game's
// own (its board of best scores, its notices, the game's page in a new tab,
// the share sheet or the clipboard); this side has no service of its own to
// ask, and says so in one console line a request, as the desktop's does.
'use strict';

(function() {
  const say = (what) => () => console.log('NativeUtils: ' + what);
  window.LapTapServices = {
    rateNow: say('rateNow: the game shows its page'),
    showLeaderboards: say('showLeaderboards: the game shows its board of best scores'),
    submitScore: (board, score) => console.log('NativeUtils: submitScore ' + board + ' ' + score +
                                               ': the game keeps its own board'),
    showCBInterstitial: say('showCBInterstitial: no advertisements in the browser'),
    cacheCBInterstitial: say('cacheCBInterstitial: no advertisements in the browser'),
    showCBMoreApps: say('showCBMoreApps: the game shows its page'),
    cacheCBMoreApps: say('cacheCBMoreApps: no advertisements in the browser'),
    showAd: say('showAd: no advertisements in the browser'),
    hideAd: say('hideAd: no advertisements in the browser'),
  };
})();
