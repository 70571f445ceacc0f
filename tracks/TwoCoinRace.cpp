#include "TwoCoinRace.h"

#include "app/game_state.h"
#include "engine/actions.h"
#include "engine/json.h"

void TwoCoinRace::afterCoin() {
    // coinSound2 is shared by every race and not otherwise reset by one: a
    // crash after the second coin but before the lap's end would carry "taken"
    // into the next race and its first pass over the coin would score nothing.
    coinSound2 = 0;
    coinTwo = addModel("res/coin.c3b", "res/cointexture.png", 7);
    coinTwo->setPosition3D(circuit().coins.at(1));
    coinTwo->setScale(200);
    coinTwo->setRotation3D({90, -60, 0});
    drawOverHud(coinTwo);
    coinTwo->runAction(eng::repeatForever(eng::callFunc([this] { rotateCoinTwo(); })));
}

void TwoCoinRace::stepCoins() {
    RaceLayer::stepCoins();
    if (stepCoin(coinTwo, coinTwoVelocity, coinSound2)) countLap();
}

void TwoCoinRace::rearmCoins() {
    RaceLayer::rearmCoins();
    coinSound2 = 0;
}

void TwoCoinRace::writeOwnState(eng::JsonWriter& out) const { out.field("coinTwoVelocity", coinTwoVelocity); }

void TwoCoinRace::writeOwnNodes(eng::JsonWriter& out) const { writeNode(out, "coinTwo", coinTwo); }
