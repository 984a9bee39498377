/*
 * Turns a fuzzer byte string into a sequence of host calls on one in-process Plugin and checks the
 * outputs of every frame. runHostCallScript builds a ByteReader and a Driver. Driver::run reads
 * one opcode byte at a time, and step decodes that call's arguments from the bytes that follow, so
 * each call uses a different number of bytes and the whole stream still reads as one script. After
 * each frame, the plug-in's outputs and the host-side view of handles and settings that step
 * records go to check::checkFrame. The run ends at the first failing frame, when the bytes run
 * out, or after kMaxFrames frames.
 */
#include "host_call_script.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "byte_reader.h"
#include "frame/plugin.h"
#include "output_domains.h"

namespace tovrin::fuzz {
namespace {

// Frames one input may run in all, so that a single input stays quick to execute.
constexpr int kMaxFrames = 1000;

// Reads one setting value. A selector below 128 (half the byte range) keeps the default and reads
// nothing more. A selector from 128 to 207 gives byte % 12 - 1, so -1 to 10: the small values and
// their off-by-one neighbours. A selector of 208 or more reads a hostInt. For example, selector
// 130 followed by byte 25 yields 25 % 12 - 1 = 0.
int configValue(ByteReader& r, int defaultValue) {
    const std::uint8_t selector = r.byte();
    if (selector < 128) return defaultValue;
    if (selector < 208) return static_cast<int>(r.byte() % 12) - 1;
    return r.hostInt();
}

// A configuration as readConfig could return it: any value in any key, with the range rules
// that reading applies. The bytes are a count, then that many entries of a key's code (high
// byte first) and its value; keys no entry names keep their defaults, and an entry whose code
// no key has is read past. Naming the keys, rather than giving them places, keeps every
// committed input doing what it did when a key is added later.
PluginConfig decodeConfig(ByteReader& r, int& unknownKeys) {
    PluginConfig c;
    // The count comes from one byte, so there are 0 to 255 entries; when two entries name the same
    // key, the later value stays.
    const int entries = r.byte();
    for (int i = 0; i < entries; ++i) {
        const int high = r.byte();
        // Bytes 0x12 then 0x34 form code 0x1234, which is compared with settingCode of every key
        // in the table.
        const auto code = static_cast<std::uint16_t>((high << 8) | r.byte());
        const auto named =
            std::find_if(settings().begin(), settings().end(),
                         [code](const Setting& s) { return settingCode(s) == code; });
        if (named == settings().end()) {
            // The value is still read, so the bytes after an unknown entry keep their meaning.
            configValue(r, 0);
            ++unknownKeys;
            continue;
        }
        // Passing the value through applyRange keeps the config within what a read of the file
        // could produce.
        named->field(c) = named->applyRange(configValue(r, named->defaultValue));
    }
    return c;
}

class Driver {
  public:
    explicit Driver(ByteReader& r) : r_(r), p_(std::make_unique<Plugin>(20261214u)) {
        in_.time = 36000000;
        in_.mrPressure = 800.0f;
    }

    std::string run() {
        // op counts calls only for the failure message; runFrames also checks the frame cap, so a
        // run never exceeds kMaxFrames frames.
        for (int op = 0; !r_.atEnd() && frames_ < kMaxFrames; ++op) {
            step(r_.byte());
            if (!failure_.empty()) {
                return "call " + std::to_string(op) + ", frame " + std::to_string(frames_) + ":\n" +
                       failure_;
            }
        }
        return {};
    }

    int unknownKeys() const { return unknownKeys_; }

  private:
    void step(std::uint8_t op) {
        Plugin& p = *p_;
        // op % 20 sets how often each call comes up: state-and-frame takes three of the twenty
        // values, keyDown two, and the do-nothing Dispose and GetPluginVersion two; the rest take
        // one each, and 19 falls to default, the beacon.
        switch (op % 20) {
            case 0: {  // Load: the settings as read from a file, and the event log
                const PluginConfig c = decodeConfig(r_, unknownKeys_);
                p.applyConfig(c);
                p.log.open(c.developerDebug, p.logPath);  // no library folder: no file
                // view_ mirrors what the host has told the plug-in, so checkFrame can judge the
                // outputs against it.
                view_.atcHalfBrake = c.atcHalfBrake;
                view_.tendoBrake = c.tendoBrake;
                break;
            }
            case 1:  // Dispose does nothing
            case 2:  // GetPluginVersion is a constant of the exports
                break;
            case 3: {
                // The counts lean towards plausible ranges, while the two notch fields may take
                // any int, the edges included.
                VehicleSpec s{};
                s.brakeNotches = r_.smallInt(10);
                s.powerNotches = r_.smallInt(6);
                s.atsNotch = r_.hostInt();
                s.b67Notch = r_.hostInt();
                s.carCount = r_.smallInt(12);
                p.setVehicleSpec(s);
                view_.vehicleSpec(s);
                break;
            }
            case 4:
                p.initialize();
                break;
            case 5:
            case 6:
            case 7:
                decodeState();
                frame();
                break;
            case 8:
                runFrames();
                break;
            case 9:
                // Each handle position is recorded in view_ as well as sent, so the next frame's
                // check knows it.
                view_.powerHandle = r_.smallInt(6);
                p.setPower(view_.powerHandle);
                break;
            case 10:
                view_.brakeHandle = r_.smallInt(10);
                p.setBrake(view_.brakeHandle);
                break;
            case 11:
                view_.reverser = r_.smallInt(1);
                p.setReverser(view_.reverser);
                break;
            case 12:
            case 13:
                p.keyDown(r_.smallInt(16));
                break;
            case 14:
                p.keyUp(r_.smallInt(16));
                break;
            case 15:
                p.hornBlow(r_.smallInt(2));
                break;
            case 16:
                p.doorOpen();
                break;
            case 17:
                p.doorClose();
                break;
            case 18:
                p.setSignal(r_.smallInt(113));
                break;
            default: {
                static constexpr int kTypes[] = {1,  2,  3,  4,  5,  7,  22,  31,  40,  41, 42,
                                                 43, 53, 54, 55, 60, 70, 100, 120, 200, 201};
                BeaconData b{};
                const std::uint8_t t = r_.byte();
                // Bytes below 200 pick one of the 21 listed types by t % 21 (t = 25 picks the
                // fifth entry, 5); 200 and above read a type near 0..201, or anything.
                b.type = t < 200 ? kTypes[t % std::size(kTypes)] : r_.smallInt(201);
                b.signal = r_.smallInt(40);
                b.distance = r_.hostFloat();
                b.optional = r_.hostInt();
                p.setBeaconData(b);
                break;
            }
        }
    }

    void decodeState() {
        const std::uint8_t fields = r_.byte();
        // Each low bit of fields chooses whether that part of the state is read again; parts not
        // chosen keep their last values.
        if (fields & 1) in_.speed = r_.hostFloat();
        if (fields & 2) in_.location = r_.hostDouble();
        if (fields & 4) {
            in_.bcPressure = r_.hostFloat();
            in_.mrPressure = r_.hostFloat();
            in_.sapPressure = r_.hostFloat();
        }
        if (fields & 8) in_.current = r_.hostFloat();
        // Time: 0 holds it, 1 steps back by byte * 16 (up to 4080), 2 jumps to any int, and 3 to 5
        // step forward by one byte, so stepping forward is the most common case.
        switch (r_.byte() % 6) {
            case 0:
                break;  // time stands still
            case 1:
                in_.time = wrap(in_.time, -static_cast<int>(r_.byte()) * 16);  // backwards
                break;
            case 2:
                in_.time = r_.hostInt();
                break;
            default:
                in_.time = wrap(in_.time, r_.byte());
                break;
        }
        // A null buffer needs both bits of its pair set, which happens in about one state in four
        // for each buffer, and it stays null until the next decodeState.
        nullPanel_ = (fields & 0x30) == 0x30;
        nullSound_ = (fields & 0xC0) == 0xC0;
    }

    void runFrames() {
        // Runs 1 to 511 frames at one fixed speed, each advancing time by stepMs (0 to 255; 0
        // freezes time).
        const int n = 1 + r_.byte() * 2;
        const int stepMs = r_.byte();
        const float speed = r_.hostFloat();
        for (int i = 0; i < n && failure_.empty() && frames_ < kMaxFrames; ++i) {
            in_.speed = speed;
            in_.time = wrap(in_.time, stepMs);
            // Converts km/h to distance per step: speed 36 with stepMs 100 adds 36 / 3.6 * 100 /
            // 1000 = 1.0 to location.
            in_.location += static_cast<double>(speed) / 3.6 * stepMs / 1000.0;
            frame();
        }
    }

    void frame() {
        // Both buffers are refilled before each call, so slots the plug-in leaves unwritten show
        // the sentinel rather than the previous frame's values.
        panel_.fill(check::kSentinel);
        sound_.fill(check::kSentinel);
        int* panel = nullPanel_ ? nullptr : panel_.data();
        int* sound = nullSound_ ? nullptr : sound_.data();
        const HandleCommand c = p_->elapse(in_, panel, sound);
        ++frames_;
        // Assigned rather than appended, because an earlier failure has already stopped the loops
        // that call frame.
        failure_ = check::checkFrame(view_, c, panel, sound);
        // The only storage that grows with the run: the pattern ATS's restriction lists.
        const PatternAts& ats = p_->supervisor.patternAts;
        // Checks size bounds and that the lists stay paired: each restriction start has a speed,
        // and each pending code has a position.
        if (ats.restrictionStarts.size() > 257 || ats.pendingCodes.size() > 256 ||
            ats.restrictionStarts.size() != ats.restrictionSpeeds.size() ||
            ats.pendingCodes.size() != ats.pendingPositions.size()) {
            failure_ += "pattern ATS lists: " + std::to_string(ats.restrictionStarts.size()) +
                        " restrictions, " + std::to_string(ats.pendingCodes.size()) + " waiting\n";
        }
    }

    // Adds through uint32_t so that overflow wraps instead of being undefined: INT_MAX plus 1
    // gives INT_MIN.
    static std::int32_t wrap(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                         static_cast<std::uint32_t>(b));
    }

    // A reference to the caller's reader, so the Driver must not outlive it.
    ByteReader& r_;
    std::unique_ptr<Plugin> p_;
    check::HostView view_;
    VehicleStateIn in_{};
    std::array<int, check::kArraySize> panel_{};
    std::array<int, check::kArraySize> sound_{};
    bool nullPanel_ = false;
    bool nullSound_ = false;
    int frames_ = 0;
    std::string failure_;
    int unknownKeys_ = 0;
};

}  // namespace

// Takes FNV-1a over the bytes of section, '.', and key, then XORs the high and low halves; should
// two keys share a 16-bit code, find_if in decodeConfig takes the first one in the table.
std::uint16_t settingCode(const Setting& s) {
    // FNV-1a of "Section.Key", folded to 16 bits.
    std::uint32_t h = 2166136261u;
    auto feed = [&h](const char* text) {
        for (; *text != '\0'; ++text) {
            h ^= static_cast<std::uint8_t>(*text);
            h *= 16777619u;
        }
    };
    feed(s.section);
    feed(".");
    feed(s.key);
    return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFFu));
}

// unknownKeys is written only after the run, and only when it is non-null.
std::string runHostCallScript(const std::uint8_t* data, std::size_t size, int* unknownKeys) {
    ByteReader r(data, size);
    Driver d(r);
    std::string failure = d.run();
    if (unknownKeys != nullptr) *unknownKeys = d.unknownKeys();
    return failure;
}

}  // namespace tovrin::fuzz
