// The image part of the generator, split by screen. Every maker draws its
// images and hands them to the ImageSet, which encodes and writes them and
// keeps them for the optional contact sheet.
#pragma once

#include "draw_2d.h"

#include <string>
#include <utility>
#include <vector>

namespace gen {

class ImageSet {
public:
    explicit ImageSet(AssetOut& out);
    void png(const std::string& name, const Image& img);
    void jpg(const std::string& name, const Image& img, int quality);
    void text(const std::string& name, const std::string& body) { out_.write(name, body); }

    const Font& display() const { return display_; }  // fonts/vantrifont.ttf
    const Font& dots() const { return dots_; }        // fonts/Dotmatrx.ttf
    const std::vector<std::pair<std::string, Image>>& made() const { return made_; }

private:
    AssetOut& out_;
    Font display_, dots_;
    std::vector<std::pair<std::string, Image>> made_;
};

void makeRaceImages(ImageSet& set);
void makeGarageImages(ImageSet& set);
void makeMenuImages(ImageSet& set);
void makeSplashImages(ImageSet& set);
void makeParticles(ImageSet& set);
// The desktop entry's icon, "icons/laptap-SIZE.png" for SIZE 48, 128 and 256.
void makeDesktopIcons(ImageSet& set);

// Pieces shared between screens.
enum class Icon { Home, Play, Podium, Share, Star, SpeakerOn, SpeakerOff, Info, MoreGames, Back };
// The round arcade button: coloured face on a darker lip, white icon.
Image roundButton(Rgba base, Icon icon, float radius, bool pressed = false);
Sdf iconShape(Icon icon, float cx, float cy, float s);
void drawCoin(Image& img, float cx, float cy, float r);
// The title LAP TAP with its two little loop tracks, a car and a coin, drawn
// in a 600 x 380 frame scaled by s.
void drawLogo(Image& img, const Font& font, float s);
// A name plate of the garage's (420 x 96): the number on a badge, the name.
Image namePlate(const Font& font, int number, const char* name);
// The name on such a plate (or on one drawn like it), in `colour`.
void drawPlateName(Image& img, const Font& font, const char* name, Rgba colour);
// A small car seen from the side, facing left, wheels at the bottom of the box.
void drawSideCar(Image& img, float x0, float y0, float w, float h, Rgba body);

}  // namespace gen
