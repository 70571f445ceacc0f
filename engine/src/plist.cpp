/*
 * Reads particle descriptions and frame atlases from XML property lists, and writes them back.
 * Parsing opens the document, maps each dict's keys to their elements and then pulls typed,
 * range-checked values through a reader that stops at its first error. The result is built in a
 * local value and handed over only when everything has passed. The writers emit the same keys and
 * words that the parsers look for, so the two sides have to change together.
 */
#include "engine/plist.h"

#include <tinyxml2.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace eng {

namespace {

using tinyxml2::XMLElement;

// One <dict>, its keys mapped to their value elements.
class Dict {
public:
    // Takes the children in pairs, a key and the element after it. On failure the pairs read so
    // far remain, so the result must be checked before the dict is used.
    bool load(const XMLElement* dict, std::string& error) {
        for (const XMLElement* k = dict->FirstChildElement(); k; k = k->NextSiblingElement()) {
            if (std::string_view(k->Name()) != "key") {
                error = std::string("expected <key> in <dict>, found <") + k->Name() + ">";
                return false;
            }
            const XMLElement* v = k->NextSiblingElement();
            const char* name = k->GetText() ? k->GetText() : "";
            if (!v) {
                error = std::string("key '") + name + "' has no value";
                return false;
            }
            // emplace leaves an existing entry alone and reports it, which is how a repeated key
            // is caught.
            if (!values_.emplace(name, v).second) {
                error = std::string("duplicate key '") + name + "'";
                return false;
            }
            // Steps onto the value, so that the loop's own step lands on the next key.
            k = v;
        }
        return true;
    }

    const std::map<std::string, const XMLElement*>& values() const { return values_; }

    const XMLElement* find(const char* key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : it->second;
    }

private:
    // The elements belong to the XML document, which must outlive this map.
    std::map<std::string, const XMLElement*> values_;
};

// Reads typed values out of a Dict; the first failure sticks in `error`.
class Reader {
public:
    // Keeps references to both arguments, so they must outlive the reader.
    Reader(const Dict& d, std::string& error) : d_(d), error_(error) {}
    bool ok() const { return ok_; }

    // An absent optional key leaves out untouched, so the caller's default stands. Whole numbers
    // tagged integer are accepted as well.
    void real(const char* key, float& out, bool required, float lo, float hi) {
        const XMLElement* v = value(key, required);
        if (!v) return;
        std::string_view tag = v->Name();
        if (tag != "real" && tag != "integer") return typeError(key, v, "real");
        const char* text = v->GetText() ? v->GetText() : "";
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would look like a failure.
        errno = 0;
        double x = std::strtod(text, &end);
        // The whole text must be the number: 12px is refused because end stops at the p. Overflow,
        // infinity and not-a-number are refused as well.
        if (end == text || *end != '\0' || errno || !std::isfinite(x)) return fail("key '" + std::string(key) + "' is not a number: '" + text + "'");
        // Checked as a double, before the narrowing to float can round the value onto a limit.
        if (x < lo || x > hi) return rangeError(key, x, lo, hi);
        out = float(x);
    }

    // Stricter than real: only the integer tag passes. The limits must fit in an int, since the
    // cast below relies on them.
    void integer(const char* key, int& out, bool required, long lo, long hi) {
        const XMLElement* v = value(key, required);
        if (!v) return;
        if (std::string_view(v->Name()) != "integer") return typeError(key, v, "integer");
        const char* text = v->GetText() ? v->GetText() : "";
        char* end = nullptr;
        errno = 0;
        long x = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno) return fail("key '" + std::string(key) + "' is not an integer: '" + text + "'");
        if (x < lo || x > hi) return rangeError(key, double(x), double(lo), double(hi));
        out = int(x);
    }

    void string(const char* key, std::string& out, bool required) {
        const XMLElement* v = value(key, required);
        if (!v) return;
        if (std::string_view(v->Name()) != "string") return typeError(key, v, "string");
        out = v->GetText() ? v->GetText() : "";
        // A key that is present but empty fails even when it is optional.
        if (out.empty()) fail("key '" + std::string(key) + "' is an empty string");
    }

    // Null means either an absent optional key or a failure; ok tells which.
    const XMLElement* dict(const char* key, bool required) {
        const XMLElement* v = value(key, required);
        if (!v) return nullptr;
        if (std::string_view(v->Name()) != "dict") {
            typeError(key, v, "dict");
            return nullptr;
        }
        return v;
    }

    // Reads a nested dict with a reader of its own that shares the error text. All four channels
    // are required once the colour is present.
    void color(const char* key, Color4f& out, bool required) {
        const XMLElement* v = dict(key, required);
        if (!v) return;
        Dict d;
        if (!d.load(v, error_)) return fail(error_);
        Reader r(d, error_);
        r.real("r", out.r, true, 0, 1);
        r.real("g", out.g, true, 0, 1);
        r.real("b", out.b, true, 0, 1);
        r.real("a", out.a, true, 0, 1);
        // Puts the outer key in front of the inner message, as in: in 'startColor': missing key
        // 'a'.
        if (!r.ok()) fail("in '" + std::string(key) + "': " + error_);
    }

    void fail(const std::string& why) {
        // The first cause is kept; later failures would only hide it.
        if (!ok_) return;
        ok_ = false;
        error_ = why;
    }

private:
    const XMLElement* value(const char* key, bool required) {
        // After a failure each read finds nothing and returns. That lets the parsers list their
        // keys in a row and check ok once at the end.
        if (!ok_) return nullptr;
        const XMLElement* v = d_.find(key);
        if (!v && required) fail("missing key '" + std::string(key) + "'");
        return v;
    }
    void typeError(const char* key, const XMLElement* v, const char* want) {
        fail("key '" + std::string(key) + "' is " + v->Name() + ", expected " + want);
    }
    void rangeError(const char* key, double x, double lo, double hi) {
        // A very long key is cut short here, as snprintf writes no more than the buffer holds.
        char buf[160];
        std::snprintf(buf, sizeof buf, "key '%s' = %g is out of range [%g, %g]", key, x, lo, hi);
        fail(buf);
    }

    const Dict& d_;
    std::string& error_;
    bool ok_ = true;
};

// The bound for values that have no narrower limit of their own.
constexpr float kBig = 1e6f;

// Parses the text and finds <plist><dict>.
bool openPlist(tinyxml2::XMLDocument& doc, std::string_view xml, const XMLElement*& dict, std::string& error) {
    // The length is passed along because a string_view need not end in a NUL.
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        error = std::string("not XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "parse error");
        return false;
    }
    const XMLElement* root = doc.RootElement();
    if (!root || std::string_view(root->Name()) != "plist") {
        error = "not a plist: the root element is not <plist>";
        return false;
    }
    // Points into doc, so the caller has to keep doc alive while it uses the dict. Only the first
    // child of the root is considered.
    dict = root->FirstChildElement();
    if (!dict || std::string_view(dict->Name()) != "dict") {
        error = "not a plist: <plist> does not hold a <dict>";
        return false;
    }
    return true;
}

// Text as XML character data: the markup characters as entities, and the
// control characters XML would drop or fold (a CR) as character references.
// A NUL has no form in XML at all: no name of ours may hold one.
void appendEscaped(std::string& s, std::string_view text) {
    for (char c : text) {
        assert(c != '\0' && "a plist string cannot hold a NUL");
        switch (c) {
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '&': s += "&amp;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&apos;"; break;
        default:
            // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
            // and pass for control characters. A carriage return, 13, is written as the
            // hexadecimal reference D.
            if (uint8_t(c) < 0x20 && c != '\n' && c != '\t') {
                // Room enough: the longest reference here has six characters and the closing NUL.
                char ref[8];
                std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(uint8_t(c)));
                s += ref;
            } else {
                s += c;
            }
        }
    }
}

void putReal(std::string& s, const char* key, float v, int indent = 1) {
    // The shortest text that reads back as the same float.
    char buf[64];
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars adds no closing NUL, so the length is kept and used for the append below.
    const size_t length = ec == std::errc() ? size_t(end - buf) : 0;
#else
    // A standard library without floats in to_chars (the browser build's):
    // the fewest digits that read back as the same float.
    size_t length = 0;
    // Nine significant digits are enough to restore any finite float, so the loop ends there at
    // the latest. The float nearest 0.1 is done after one digit.
    for (int digits = 1; digits <= 9; ++digits) {
        length = size_t(std::snprintf(buf, sizeof buf, "%.*g", digits, double(v)));
        if (std::strtof(buf, nullptr) == v) break;
    }
#endif
    // Two spaces for each level of indent.
    s.append(size_t(indent) * 2, ' ').append("<key>").append(key).append("</key><real>");
    s.append(buf, length).append("</real>\n");
}

void putInt(std::string& s, const char* key, int v, int indent = 1) {
    s.append(size_t(indent) * 2, ' ').append("<key>").append(key).append("</key><integer>")
        .append(std::to_string(v)).append("</integer>\n");
}

void putString(std::string& s, const char* key, const std::string& v, int indent = 1) {
    s.append(size_t(indent) * 2, ' ').append("<key>").append(key).append("</key><string>");
    appendEscaped(s, v);
    s.append("</string>\n");
}

// The nested form that Reader::color expects, with its channels one level deeper.
void putColor(std::string& s, const char* key, const Color4f& c) {
    s.append("  <key>").append(key).append("</key>\n  <dict>\n");
    putReal(s, "r", c.r, 2);
    putReal(s, "g", c.g, 2);
    putReal(s, "b", c.b, 2);
    putReal(s, "a", c.a, 2);
    s.append("  </dict>\n");
}

const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n<dict>\n";
const char* kFooter = "</dict>\n</plist>\n";

}  // namespace

// Returns the first match in list order, or null. The pointer leads into frames and is good only
// until that list changes.
const AtlasFrame* FrameAtlas::find(std::string_view name) const {
    for (const AtlasFrame& f : frames)
        if (f.name == name) return &f;
    return nullptr;
}

// Returns false with the reason in error. The output is reset first and assigned only at the end,
// so a failed parse leaves it at its defaults and never half filled.
bool parseParticleDesc(std::string_view xml, ParticleDesc& out, std::string& error) {
    out = ParticleDesc{};
    tinyxml2::XMLDocument doc;
    const XMLElement* root = nullptr;
    if (!openPlist(doc, xml, root, error)) return false;
    Dict d;
    if (!d.load(root, error)) return false;

    ParticleDesc p;
    std::string blend, positionType;
    Reader r(d, error);
    r.string("textureFileName", p.textureFileName, true);
    r.integer("maxParticles", p.maxParticles, true, 1, 10000);
    // The small lower limit shuts out a rate of zero; lifespan below has the same one.
    r.real("emissionRate", p.emissionRate, true, 1e-6f, 10000);
    r.real("duration", p.duration, true, -1, kBig);
    r.real("lifespan", p.lifespan, true, 1e-6f, kBig);
    r.real("lifespanVariance", p.lifespanVariance, false, 0, kBig);
    r.real("positionVarianceX", p.positionVarianceX, false, 0, kBig);
    r.real("positionVarianceY", p.positionVarianceY, false, 0, kBig);
    r.real("angle", p.angle, true, -kBig, kBig);
    r.real("angleVariance", p.angleVariance, false, 0, kBig);
    r.real("speed", p.speed, true, 0, kBig);
    r.real("speedVariance", p.speedVariance, false, 0, kBig);
    r.real("gravityX", p.gravityX, false, -kBig, kBig);
    r.real("gravityY", p.gravityY, false, -kBig, kBig);
    r.real("startSize", p.startSize, true, 0, kBig);
    r.real("startSizeVariance", p.startSizeVariance, false, 0, kBig);
    r.real("endSize", p.endSize, true, 0, kBig);
    r.real("endSizeVariance", p.endSizeVariance, false, 0, kBig);
    r.real("spin", p.spin, false, -kBig, kBig);
    r.real("spinVariance", p.spinVariance, false, 0, kBig);
    r.color("startColor", p.startColor, true);
    r.color("startColorVariance", p.startColorVariance, false);
    r.color("endColor", p.endColor, true);
    r.color("endColorVariance", p.endColorVariance, false);
    r.string("blendFunc", blend, true);
    r.string("positionType", positionType, false);
    // Must come before the words are compared: after a failure blend may be empty, and the
    // comparison would replace the true error with its own.
    if (!r.ok()) return false;
    // The range above lets through everything from -1 up, so 0 and -0.5 are turned away here.
    if (p.duration != -1 && p.duration <= 0) {
        error = "key 'duration' must be -1 (continuous) or positive";
        return false;
    }
    if (blend == "additive")
        p.blend = ParticleBlend::Additive;
    else if (blend == "alpha")
        p.blend = ParticleBlend::Alpha;
    else {
        error = "key 'blendFunc' is '" + blend + "', expected 'additive' or 'alpha'";
        return false;
    }
    // An empty word can only mean that the key is absent, since the reader refuses an empty
    // string; free is then the default.
    if (positionType.empty() || positionType == "free")
        p.positionType = ParticlePositionType::Free;
    else if (positionType == "relative")
        p.positionType = ParticlePositionType::Relative;
    else {
        error = "key 'positionType' is '" + positionType + "', expected 'free' or 'relative'";
        return false;
    }
    out = std::move(p);
    return true;
}

// Keeps to the same contract as parseParticleDesc: defaults on failure, the full result on
// success.
bool parseFrameAtlas(std::string_view xml, FrameAtlas& out, std::string& error) {
    out = FrameAtlas{};
    tinyxml2::XMLDocument doc;
    const XMLElement* root = nullptr;
    if (!openPlist(doc, xml, root, error)) return false;
    Dict d;
    if (!d.load(root, error)) return false;

    FrameAtlas a;
    Reader r(d, error);
    r.string("texture", a.texture, true);
    r.integer("textureWidth", a.textureWidth, true, 1, 16384);
    r.integer("textureHeight", a.textureHeight, true, 1, 16384);
    r.real("frameDelay", a.frameDelay, false, 0, kBig);
    const XMLElement* framesEl = r.dict("frames", true);
    // The frame limits below depend on the texture's size, and framesEl is non-null only if this
    // passes.
    if (!r.ok()) return false;

    // Keys in file order: the map inside Dict would sort them.
    Dict frames;
    // Loaded for its checks alone: afterwards each key is known to be unique and to have a value,
    // so v below cannot be null.
    if (!frames.load(framesEl, error)) return false;
    for (const XMLElement* k = framesEl->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
        AtlasFrame f;
        f.name = k->GetText() ? k->GetText() : "";
        const XMLElement* v = k->NextSiblingElement();
        if (f.name.empty()) {
            error = "a frame has an empty name";
            return false;
        }
        if (std::string_view(v->Name()) != "dict") {
            error = "frame '" + f.name + "' is " + v->Name() + ", expected dict";
            return false;
        }
        Dict fd;
        if (!fd.load(v, error)) return false;
        Reader fr(fd, error);
        fr.integer("x", f.x, true, 0, a.textureWidth - 1);
        fr.integer("y", f.y, true, 0, a.textureHeight - 1);
        fr.integer("width", f.width, true, 1, a.textureWidth);
        fr.integer("height", f.height, true, 1, a.textureHeight);
        // Each number can be in range and the frame still stick out. In a texture 256 wide, x 200
        // with width 64 ends at 264 and fails, while x 192 ends at 256 and passes.
        if (fr.ok() && (f.x + f.width > a.textureWidth || f.y + f.height > a.textureHeight))
            fr.fail("lies outside the texture");
        if (!fr.ok()) {
            // Adds the frame's name, as the reader's message speaks only of the key.
            error = "frame '" + f.name + "': " + error;
            return false;
        }
        a.frames.push_back(std::move(f));
    }
    if (a.frames.empty()) {
        error = "key 'frames' holds no frame";
        return false;
    }
    out = std::move(a);
    return true;
}

// Writes each field, defaults included, and checks no ranges: a value outside the parser's limits
// gives text that parseParticleDesc refuses.
std::string writeParticleDesc(const ParticleDesc& p) {
    std::string s = kHeader;
    putString(s, "textureFileName", p.textureFileName);
    putInt(s, "maxParticles", p.maxParticles);
    putReal(s, "emissionRate", p.emissionRate);
    putReal(s, "duration", p.duration);
    putReal(s, "lifespan", p.lifespan);
    putReal(s, "lifespanVariance", p.lifespanVariance);
    putReal(s, "positionVarianceX", p.positionVarianceX);
    putReal(s, "positionVarianceY", p.positionVarianceY);
    putReal(s, "angle", p.angle);
    putReal(s, "angleVariance", p.angleVariance);
    putReal(s, "speed", p.speed);
    putReal(s, "speedVariance", p.speedVariance);
    putReal(s, "gravityX", p.gravityX);
    putReal(s, "gravityY", p.gravityY);
    putReal(s, "startSize", p.startSize);
    putReal(s, "startSizeVariance", p.startSizeVariance);
    putReal(s, "endSize", p.endSize);
    putReal(s, "endSizeVariance", p.endSizeVariance);
    putReal(s, "spin", p.spin);
    putReal(s, "spinVariance", p.spinVariance);
    putColor(s, "startColor", p.startColor);
    putColor(s, "startColorVariance", p.startColorVariance);
    putColor(s, "endColor", p.endColor);
    putColor(s, "endColorVariance", p.endColorVariance);
    // These words must match the ones parseParticleDesc compares with.
    putString(s, "blendFunc", p.blend == ParticleBlend::Additive ? "additive" : "alpha");
    putString(s, "positionType", p.positionType == ParticlePositionType::Relative ? "relative" : "free");
    return s + kFooter;
}

// Frames are written in list order, which parseFrameAtlas keeps, so a round trip does not reorder
// them.
std::string writeFrameAtlas(const FrameAtlas& a) {
    std::string s = kHeader;
    putString(s, "texture", a.texture);
    putInt(s, "textureWidth", a.textureWidth);
    putInt(s, "textureHeight", a.textureHeight);
    putReal(s, "frameDelay", a.frameDelay);
    s += "  <key>frames</key>\n  <dict>\n";
    for (const AtlasFrame& f : a.frames) {
        s.append("    <key>");
        // Names are free text and may hold markup characters, unlike the fixed keys, which are
        // written as they are.
        appendEscaped(s, f.name);
        s.append("</key>\n    <dict>\n");
        // Level 3, since each frame is a dict inside the frames dict.
        putInt(s, "x", f.x, 3);
        putInt(s, "y", f.y, 3);
        putInt(s, "width", f.width, 3);
        putInt(s, "height", f.height, 3);
        s += "    </dict>\n";
    }
    s += "  </dict>\n";
    return s + kFooter;
}

}  // namespace eng
