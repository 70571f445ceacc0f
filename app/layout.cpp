/*
 * Stretches a layer to the window and keeps its scales in shared globals, from which nodes inside
 * it are scaled back to even proportions.
 */
#include "layout.h"

#include "engine/director.h"
#include "game_state.h"

void fitLayoutToWindow(eng::Layer& layer, eng::Size layoutSize) {
    eng::Size px = eng::Director::get().winSizeInPixels();
    layer.setScaleX(px.width / layoutSize.width);
    layer.setScaleY(px.height / layoutSize.height);
    layer.setAnchorPoint({0, 0});
    factorX = layer.scaleX();
    factorY = layer.scaleY();
    minVal = factorX > factorY ? factorY : factorX;
}

void rescaleToWindow(eng::Node* node) {
    if (!node || factorX == 0 || factorY == 0) return;
    // With layer scales 2 and 1 the node gets 0.5 and 1, so it shows at 1 on both axes.
    node->setScaleX(minVal / factorX);
    node->setScaleY(minVal / factorY);
}
