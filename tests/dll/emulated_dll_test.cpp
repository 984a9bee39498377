// The 32-bit Windows DLL run under the x86 emulator as the host runs it, every call checked
// for the host's calling convention, and driven frame by frame beside the Linux library: both
// must answer every call alike, random entries included.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>

#include "clock_hook.h"
#include "e2e_support.h"
#include "frame/host_types.h"
#include "pe32_emulator.h"
#include "win32_imports.h"

namespace fs = std::filesystem;
using tovrin::BeaconData;
using tovrin::HandleCommand;
using tovrin::VehicleSpec;
using tovrin::VehicleStateIn;

namespace tovrin::dll_test {
namespace {

using Outputs = std::array<int, 256>;

// Reads the DLL path from TOVRIN_WIN32_DLL; an unset variable gives an empty path, which
// EmulatedDll::SetUp treats as a skip, as it does a path that does not exist.
fs::path win32Dll() {
    const char* path = std::getenv("TOVRIN_WIN32_DLL");
    return path != nullptr ? fs::path(path) : fs::path();
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, since both
// stream iterators then stand at the end at once.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sixteen calls, as the drive makes them of either library.
class Host {
  public:
    virtual ~Host() = default;
    virtual void load() = 0;
    virtual void dispose() = 0;
    virtual int getPluginVersion() = 0;
    virtual void setVehicleSpec(const VehicleSpec& spec) = 0;
    virtual void initialize(int start) = 0;
    // The arrays are read and written in place, so values a frame leaves alone carry over to the
    // next, as on the host side.
    virtual HandleCommand elapse(const VehicleStateIn& state, Outputs& panel, Outputs& sound) = 0;
    virtual void setPower(int notch) = 0;
    virtual void setBrake(int notch) = 0;
    virtual void setReverser(int position) = 0;
    virtual void keyDown(int key) = 0;
    virtual void keyUp(int key) = 0;
    virtual void hornBlow(int type) = 0;
    virtual void doorOpen() = 0;
    virtual void doorClose() = 0;
    virtual void setSignal(int signal) = 0;
    virtual void setBeaconData(const BeaconData& beacon) = 0;
    // debug.log beside the library.
    virtual std::string debugLog() = 0;
};

// The Linux library, copied beside the Ats.ini and loaded while the test holds the clock.
class LinuxHost : public Host {
  public:
    // ini null: no Ats.ini.
    LinuxHost(const char* ini, std::uint32_t seed) : installed_(ini) {
        // The clock is held only around open(), when the library seeds its random source, so seed
        // fixes that source; resetting straight after lets later time() calls in this program
        // answer the real clock.
        setLibraryClock(seed);
        // library_ points into installed_ and lives as long as this host; ok() reports whether the
        // open succeeded, and the tests check it before driving.
        library_ = &installed_.open();
        resetLibraryClock();
    }
    bool ok() const { return library_->isOpen(); }
    void load() override { library_->load(); }
    void dispose() override { library_->dispose(); }
    int getPluginVersion() override { return library_->getPluginVersion(); }
    void setVehicleSpec(const VehicleSpec& spec) override { library_->setVehicleSpec(spec); }
    void initialize(int start) override { library_->initialize(start); }
    HandleCommand elapse(const VehicleStateIn& state, Outputs& panel, Outputs& sound) override {
        return library_->elapse(state, panel.data(), sound.data());
    }
    void setPower(int notch) override { library_->setPower(notch); }
    void setBrake(int notch) override { library_->setBrake(notch); }
    void setReverser(int position) override { library_->setReverser(position); }
    void keyDown(int key) override { library_->keyDown(key); }
    void keyUp(int key) override { library_->keyUp(key); }
    void hornBlow(int type) override { library_->hornBlow(type); }
    void doorOpen() override { library_->doorOpen(); }
    void doorClose() override { library_->doorClose(); }
    void setSignal(int signal) override { library_->setSignal(signal); }
    void setBeaconData(const BeaconData& beacon) override { library_->setBeaconData(beacon); }
    // Read from the folder installed_ put the library in; empty when the library wrote no log.
    std::string debugLog() override { return readFile(installed_.folder() / "debug.log"); }

  private:
    e2e::InstalledPlugin installed_;
    host::PluginLibrary* library_ = nullptr;
};

// Bytes pushed for a call, first argument first.
class Arguments {
  public:
    // Appends the raw bytes of value, so a struct such as VehicleSpec or BeaconData goes by value
    // in its in-memory layout, and successive << calls lay the arguments out first to last.
    template <typename T>
    Arguments& operator<<(const T& value) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&value);
        bytes_.insert(bytes_.end(), b, b + sizeof(T));
        return *this;
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// The 32-bit DLL in the emulator, in its own folder beside the Ats.ini, attached at once.
class EmulatedHost : public Host {
  public:
    // ini null: no Ats.ini.
    EmulatedHost(const char* ini, std::uint32_t seed)
        : folder_(fs::temp_directory_path() / ("tovrin-emulated-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(serial_++))),
          emulator_(win32Dll()) {
        // Each host gets a fresh folder named by process id and a per-process serial, so hosts
        // alive at once never share an Ats.ini or debug.log; remove_all clears a folder left by an
        // earlier process with the same id.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Without an ini no Ats.ini is written, so the DLL meets the same missing-file case as a
        // LinuxHost given null.
        if (ini != nullptr) std::ofstream(folder_ / "Ats.ini", std::ios::binary) << ini;
        environment_.folder = folder_;
        // The seed the DLL's clock answers with; equal seeds are what let both libraries draw the
        // same random entries.
        environment_.clockSeconds = seed;
        // The order is needed: imports are defined, then bound, then attach runs the DLL's startup
        // code, which already calls imports such as time; imports_ keeps what defineWin32Imports
        // returns alive as long as the host.
        imports_ = defineWin32Imports(emulator_, environment_);
        emulator_.bindImports();
        emulator_.attach();
        // Three blocks of emulated memory, allocated once and reused every frame: the
        // HandleCommand filled through the hidden result pointer, and the two 256-int arrays.
        result_ = emulator_.allocate(sizeof(HandleCommand));
        panel_ = emulator_.allocate(sizeof(Outputs));
        sound_ = emulator_.allocate(sizeof(Outputs));
    }
    // Detaches before the folder is removed; the error_code overload of remove_all keeps a failed
    // removal from throwing out of the destructor.
    ~EmulatedHost() override {
        emulator_.detach();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Pe32Emulator& emulator() { return emulator_; }
    const Win32Environment& environment() const { return environment_; }

    void load() override { call("Load"); }
    void dispose() override { call("Dispose"); }
    // The export's return value, taken from EAX, read back as a signed int.
    int getPluginVersion() override { return static_cast<int>(call("GetPluginVersion")); }
    void setVehicleSpec(const VehicleSpec& spec) override {
        call("SetVehicleSpec", Arguments() << spec);
    }
    void initialize(int start) override { call("Initialize", Arguments() << start); }
    // The caller's arrays are copied into emulated memory before the call and back after it, so
    // entries the DLL leaves unwritten keep their previous values exactly as the Linux library's
    // arrays do.
    HandleCommand elapse(const VehicleStateIn& state, Outputs& panel, Outputs& sound) override {
        emulator_.write(panel_, panel.data(), sizeof panel);
        emulator_.write(sound_, sound.data(), sizeof sound);
        // The hidden result pointer first, then the record by value and the two arrays.
        const std::uint32_t eax =
            call("Elapse", Arguments() << result_ << state << panel_ << sound_);
        // A function returning a struct through a hidden pointer hands that pointer back in EAX;
        // any other value is recorded as a failure, but only when no earlier error is recorded, so
        // the first one is kept.
        if (eax != result_ && emulator_.error().empty()) {
            emulator_.fail("Elapse returned " + std::to_string(eax) +
                           " in EAX instead of the result pointer " + std::to_string(result_));
        }
        HandleCommand command{};
        emulator_.read(result_, &command, sizeof command);
        emulator_.read(panel_, panel.data(), sizeof panel);
        emulator_.read(sound_, sound.data(), sizeof sound);
        return command;
    }
    void setPower(int notch) override { call("SetPower", Arguments() << notch); }
    void setBrake(int notch) override { call("SetBrake", Arguments() << notch); }
    void setReverser(int position) override { call("SetReverser", Arguments() << position); }
    void keyDown(int key) override { call("KeyDown", Arguments() << key); }
    void keyUp(int key) override { call("KeyUp", Arguments() << key); }
    void hornBlow(int type) override { call("HornBlow", Arguments() << type); }
    void doorOpen() override { call("DoorOpen"); }
    void doorClose() override { call("DoorClose"); }
    void setSignal(int signal) override { call("SetSignal", Arguments() << signal); }
    void setBeaconData(const BeaconData& beacon) override {
        call("SetBeaconData", Arguments() << beacon);
    }
    std::string debugLog() override { return readFile(folder_ / "debug.log"); }

  private:
    // Calls an export by name with its packed arguments and returns EAX; failures are recorded in
    // emulator_.error() rather than thrown, so callers check it.
    std::uint32_t call(const char* name, const Arguments& args = Arguments()) {
        return emulator_.call(name, args.bytes());
    }

    // Shared by every EmulatedHost of the process; each constructor takes the next value for its
    // folder name.
    static inline int serial_ = 0;
    fs::path folder_;
    Pe32Emulator emulator_;
    Win32Environment environment_;
    std::shared_ptr<void> imports_;
    // Addresses in the emulator's memory, as allocate returns them.
    std::uint32_t result_ = 0, panel_ = 0, sound_ = 0;
};

// A drive of a few thousand frames: a departure under the ATC with the ATO and the TASC, then
// every kind of host call at random moments, the train moved by the commands it gets.
class Drive {
  public:
    // The seed fixes the whole drive, random calls included, so both hosts and every rerun meet
    // the same sequence.
    explicit Drive(std::uint32_t seed) : random_(seed) {}

    using Call = std::function<void(Host&)>;

    // The host calls before the frame at index, drawn once and made of every host alike.
    std::vector<Call> events(int index) {
        // Calls are closures replayed on each host, so every random value is drawn here, once per
        // frame, and captured by value; a draw inside a closure would differ between the two
        // hosts.
        std::vector<Call> calls;
        switch (index) {
            case 0:
                calls.push_back([](Host& h) {
                    h.setBeaconData({100, 0, 0.0f, 2});     // the line asks for the ATC
                    h.setBeaconData({120, 0, 0.0f, 1});     // the ATO may drive
                    h.setBeaconData({200, 0, 0.0f, 8001});  // stop point at 800 m
                    h.setSignal(22);
                });
                break;
            case 30:  // ATC selection: at a stand, the brake at emergency, reverser neutral
                calls.push_back([](Host& h) { h.keyDown(10); });
                break;
            case 32:
                calls.push_back([](Host& h) { h.keyUp(10); });
                break;
            case 60:
                calls.push_back([](Host& h) { h.doorOpen(); });
                break;
            case 300:
                calls.push_back([](Host& h) { h.doorClose(); });
                break;
            case 320:
                calls.push_back([](Host& h) {
                    h.setReverser(1);
                    h.setBrake(0);
                });
                break;
            case 340:
                calls.push_back([](Host& h) { h.setPower(3); });
                break;
            default:
                break;
        }
        // Frames 0 to 399 are the scripted departure; from 400 a 900-frame cycle repeats, e.g.
        // frame 1300 gives (1300 - 400) % 900 = 0, another start from a stand.
        if (index < 400) return calls;
        // Every 15 s the driver starts again from a stand: the reset key at the emergency
        // notch, the doors, then power; in between answers the vigilance device now and then.
        switch ((index - 400) % 900) {
            case 0:
                calls.push_back([](Host& h) {
                    h.setPower(0);
                    h.setBrake(9);
                    h.setReverser(0);
                    h.keyDown(3);
                    h.keyUp(3);
                    h.setSignal(22);
                });
                break;
            case 60:
                calls.push_back([](Host& h) { h.doorOpen(); });
                break;
            case 240:
                calls.push_back([](Host& h) { h.doorClose(); });
                break;
            case 270:
                calls.push_back([](Host& h) {
                    h.setReverser(1);
                    h.setBrake(0);
                    h.setPower(4);
                });
                break;
            case 500:
            case 800:
                calls.push_back([](Host& h) {
                    h.keyDown(2);
                    h.keyUp(2);
                });
                break;
            default:
                break;
        }
        // And a call every 30 frames on average, drawn by the drive's own random source.
        if (pick(30) != 0) return calls;
        const int a = pick(40), b = pick(1200), c = pick(2000) - 100;
        // Values 0 to 8 each make one kind of call; 9, 10 and 11 all fall to a beacon, so a
        // quarter of the random calls are beacons.
        switch (pick(12)) {
            case 0:
                calls.push_back([n = pick(6)](Host& h) { h.setPower(n); });
                break;
            case 1:
                calls.push_back([n = pick(10)](Host& h) { h.setBrake(n); });
                break;
            case 2:
                calls.push_back([n = pick(3) - 1](Host& h) { h.setReverser(n); });
                break;
            case 3: {
                const int key = pick(16);
                // Pressed keys are kept on a stack and case 4 releases the last one, so a random
                // keyUp only releases a key a random keyDown pressed; case 4 with no key held adds
                // no call.
                heldKeys_.push_back(key);
                calls.push_back([key](Host& h) { h.keyDown(key); });
                break;
            }
            case 4:
                if (!heldKeys_.empty()) {
                    calls.push_back([key = heldKeys_.back()](Host& h) { h.keyUp(key); });
                    heldKeys_.pop_back();
                }
                break;
            case 5:
                calls.push_back([n = pick(3)](Host& h) { h.hornBlow(n); });
                break;
            case 6:
                // Doors open only below 1 km/h, by the speed the last move() left.
                if (speed_ < 1.0) calls.push_back([](Host& h) { h.doorOpen(); });
                break;
            case 7:
                calls.push_back([](Host& h) { h.doorClose(); });
                break;
            case 8:
                // An even a gives signal 22, the one the script sets; an odd a gives an odd value
                // from 1 to 39.
                calls.push_back([n = a % 2 == 0 ? 22 : a](Host& h) { h.setSignal(n); });
                break;
            default: {
                static constexpr int kTypes[] = {0,  1,  2,  3,  4,  5,  7,  22,  31,  40,  41,
                                                 42, 43, 53, 54, 55, 60, 70, 100, 120, 200, 201};
                // A uniform draw over the 22 listed types.
                const int type = kTypes[pick(std::size(kTypes))];
                // A stop point 300 m ahead, other types a value around their useful range.
                const int optional =
                    type == 200 ? static_cast<int>(location_ + 300) * 10 + a % 10 : c;
                const BeaconData beacon{type, a, static_cast<float>(b), optional};
                calls.push_back([beacon](Host& h) { h.setBeaconData(beacon); });
                break;
            }
        }
        return calls;
    }

    // The vehicle state of the frame at index.
    VehicleStateIn state(int index) const {
        // Location and speed come from the train; the pressures and current follow brake_ and
        // power_ as the last move() set them, so the plug-in sees its own commands come back.
        VehicleStateIn s{};
        s.location = location_;
        s.speed = static_cast<float>(speed_);
        // Integer division in milliseconds: frame 1 adds 16 ms, frame 60 adds 1000.
        s.time = 27000000 + index * 1000 / 60;  // 07:30:00 at 60 frames a second
        s.bcPressure = static_cast<float>(40 * brake_);
        s.mrPressure = static_cast<float>(780 + index % 40);
        s.erPressure = 490;
        s.bpPressure = static_cast<float>(490 - 10 * brake_);
        // From brake 8 upward the value jumps to 400; below it rises 45 per notch, e.g. 7 gives
        // 315.
        s.sapPressure = static_cast<float>(brake_ >= 8 ? 400 : 45 * brake_);
        s.current = static_cast<float>(power_ > 0 ? 150 * power_ - speed_ : -8 * brake_);
        return s;
    }

    // The train answers the commands of the frame.
    void move(const HandleCommand& c) {
        // Power counts only with the reverser out of neutral, and any brake overrides power: brake
        // 2 gives -1.2 km/h per second whatever the power.
        power_ = c.reverser != 0 ? c.power : 0;
        brake_ = c.brake;
        const double dt = 1.0 / 60;
        const double accel = brake_ > 0 ? -0.6 * brake_ : 0.9 * power_;  // km/h per second
        // Speed is held between 0 and 120 km/h, e.g. power 4 adds 0.9 * 4 / 60 = 0.06 km/h a
        // frame; dividing by 3.6 turns km/h into m/s for the metres travelled.
        speed_ = std::clamp(speed_ + accel * dt, 0.0, 120.0);
        location_ += speed_ / 3.6 * dt;
    }

  private:
    // A value in [0, n) from the drive's own generator, never the libraries' random source.
    int pick(std::size_t n) { return static_cast<int>(random_() % n); }

    std::mt19937 random_;
    std::vector<int> heldKeys_;
    double location_ = 0.0, speed_ = 0.0;
    // brake_ starts at 9 to match the setBrake(9) made before Initialize.
    int power_ = 0, brake_ = 9;
};

struct Setting {
    const char* name;
    std::string ini;
};

// The example file from the source tree, and three settings built on a FileVersion 50 head; each
// is driven through both libraries.
std::vector<Setting> settings() {
    const std::string head = "[FileVersion]\nValue=50\n";
    return {
        {"example Ats.ini", readFile(fs::path(TOVRIN_SOURCE_DIR) / "examples" / "Ats.ini")},
        {"ATC, ATO and TASC, monitor, roll-away brake",
         head + "[Hoan]\nInitialState=1\nEnableATC=1\nEnableATO=1\nEnableTASC=1\n"
                "[Vehicle]\nPrsDecrease=1\n[Monitor]\nType=1\nDigitalAm=0\nHaltMode=1\n"
                "[Tendo]\nEnabled=1\nBrake=3\n[Kaiji]\nFullStep1=20\nFullStep3=40\n"},
        {"protection off", head + "[Hoan]\nInitialState=0\n[EB]\nEnabled=0\n[Monitor]\nType=2\n"},
        {"debug log", head + "[Hoan]\nEnableATC=1\nEnableATO=1\nEnableTASC=1\n[Monitor]\nType=1\n"
                             "[Developer]\nDebug=1\n"},
    };
}

constexpr int kFrames = 6000;
// Given to both hosts in the matching tests; ADifferentRandomSeedIsSeen gives the DLL one more.
constexpr std::uint32_t kSeed = 1734220800;  // the clock both libraries seed from

// The first call whose answers differ (frame -1: before the first frame); what is empty when
// none did.
struct Difference {
    int frame = -1;
    std::string what;
};

// Drives both hosts through the same calls; the first difference, if any.
Difference driveSideBySide(Host& linuxHost, EmulatedHost& windows, std::uint32_t driveSeed,
                           double* emulatedSeconds = nullptr) {
    // Each host has its own panel and sound pair, filled with -1 once and then carried over from
    // frame to frame.
    Drive drive(driveSeed);
    Outputs panel[2], sound[2];
    for (int i = 0; i < 2; ++i) {
        panel[i].fill(-1);
        sound[i].fill(-1);
    }
    std::chrono::steady_clock::duration emulated{};
    // Runs f on the Linux host first, then on the DLL, timing only the DLL's part, so
    // emulatedSeconds measures the emulator alone.
    const auto both = [&](const auto& f) {
        f(static_cast<Host&>(linuxHost));
        const auto start = std::chrono::steady_clock::now();
        f(static_cast<Host&>(windows));
        emulated += std::chrono::steady_clock::now() - start;
    };
    const VehicleSpec spec{8, 5, 1, 4, 8};
    both([](Host& h) { h.load(); });
    // Compared right after Load; a mismatch ends the drive before the first frame, reported as
    // frame -1.
    if (linuxHost.getPluginVersion() != windows.getPluginVersion()) return {-1, "GetPluginVersion"};
    both([&](Host& h) { h.setVehicleSpec(spec); });
    both([](Host& h) { h.setBrake(9); });
    both([](Host& h) { h.initialize(0); });
    // Each frame makes the drawn calls on both hosts, then Elapse with one shared state; an
    // emulator error, a command difference or an output difference ends the drive at that frame.
    for (int frame = 0; frame < kFrames; ++frame) {
        for (const Drive::Call& call : drive.events(frame)) both(call);
        const VehicleStateIn in = drive.state(frame);
        HandleCommand c[2];
        c[0] = linuxHost.elapse(in, panel[0], sound[0]);
        const auto start = std::chrono::steady_clock::now();
        c[1] = windows.elapse(in, panel[1], sound[1]);
        emulated += std::chrono::steady_clock::now() - start;
        // Checked before the comparison, so a failed call is reported as itself rather than as a
        // difference in the values it left.
        if (!windows.emulator().error().empty()) return {frame, windows.emulator().error()};
        // The commands are compared byte for byte; the message spells out the four fields of each.
        if (std::memcmp(&c[0], &c[1], sizeof c[0]) != 0) {
            std::ostringstream s;
            s << "commands: Linux brake " << c[0].brake << " power " << c[0].power << " reverser "
              << c[0].reverser << " constant speed " << c[0].constantSpeed << ", Windows brake "
              << c[1].brake << " power " << c[1].power << " reverser " << c[1].reverser
              << " constant speed " << c[1].constantSpeed;
            return {frame, s.str()};
        }
        // At each index panel is compared before sound, so the lowest differing index is the one
        // named.
        for (int k = 0; k < 256; ++k) {
            if (panel[0][k] != panel[1][k]) {
                return {frame, "panel " + std::to_string(k) + ": Linux " +
                                   std::to_string(panel[0][k]) + ", Windows " +
                                   std::to_string(panel[1][k])};
            }
            if (sound[0][k] != sound[1][k]) {
                return {frame, "sound " + std::to_string(k) + ": Linux " +
                                   std::to_string(sound[0][k]) + ", Windows " +
                                   std::to_string(sound[1][k])};
            }
        }
        // Only the Linux commands move the train; at this point they equal the DLL's, so one train
        // serves both hosts.
        drive.move(c[0]);
    }
    // An error raised in Dispose is reported as frame kFrames, after every frame.
    both([](Host& h) { h.dispose(); });
    if (!windows.emulator().error().empty()) return {kFrames, windows.emulator().error()};
    // Set only after a full drive; an early return leaves the caller's value as it was.
    if (emulatedSeconds != nullptr)
        *emulatedSeconds = std::chrono::duration<double>(emulated).count();
    return {};
}

class EmulatedDll : public ::testing::Test {
  protected:
    // Skips each test when no 32-bit DLL is given or the path does not exist.
    void SetUp() override {
        if (win32Dll().empty() || !fs::exists(win32Dll())) {
            GTEST_SKIP() << "no 32-bit DLL (TOVRIN_WIN32_DLL)";
        }
    }
};

TEST_F(EmulatedDll, LoadsAtAnotherBaseWithEveryImportBound) {
    EmulatedHost host("[FileVersion]\nValue=50\n", kSeed);
    const Pe32Emulator& e = host.emulator();
    ASSERT_EQ(e.error(), "");
    // Well over a thousand relocations applied shows the image was moved from its preferred base.
    EXPECT_GT(e.relocationCount(), 1000u);
    // Code runs from execute-read pages.
    EXPECT_EQ(e.pageProtection(e.exportAddress("Elapse")), 0x20u);
    // No message box, neither at attach nor at Load, with a FileVersion 50 ini.
    EXPECT_EQ(host.environment().messages, std::vector<std::string>{});
    host.load();
    EXPECT_EQ(host.getPluginVersion(), 0x00020000);
    EXPECT_EQ(host.environment().messages, std::vector<std::string>{});
    EXPECT_EQ(e.error(), "");
}

// Both messages of Load: a box on Windows, a line on standard error elsewhere, same text.
TEST_F(EmulatedDll, ShowsTheLinuxLibrarysMessages) {
    // No Ats.ini, and a FileVersion of 49: each must make Load show a message.
    for (const char* ini : {static_cast<const char*>(nullptr), "[FileVersion]\nValue=49\n"}) {
        SCOPED_TRACE(ini != nullptr ? ini : "no Ats.ini");
        LinuxHost linuxHost(ini, kSeed);
        ::testing::internal::CaptureStderr();
        linuxHost.load();
        const std::string line = ::testing::internal::GetCapturedStderr();
        EmulatedHost windows(ini, kSeed);
        windows.load();
        EXPECT_EQ(windows.emulator().error(), "");
        ASSERT_FALSE(line.empty());
        // The Linux line ends in a newline the box text lacks, so one trailing character is cut
        // before comparing.
        EXPECT_EQ(windows.environment().messages,
                  std::vector<std::string>{line.substr(0, line.size() - 1)});
    }
}

TEST_F(EmulatedDll, AnImportTheTestLacksStopsTheRunAndIsNamed) {
    // The imports are defined as usual, then time is redefined empty, so attach, which runs the
    // DLL's load-time code, must stop and name that import.
    Pe32Emulator e(win32Dll());
    Win32Environment environment;
    environment.folder = fs::temp_directory_path();
    const auto imports = defineWin32Imports(e, environment);
    e.defineImport("time", {});  // the plug-in's random source reads the clock at load
    e.bindImports();
    e.attach();
    EXPECT_NE(e.error().find("msvcrt.dll!time, which the test does not implement"),
              std::string::npos)
        << e.error();
}

// A host that declares SetBrake with two arguments pushes 8 bytes; the DLL pops its 4, and the
// stack check must see the 4 left behind.
TEST_F(EmulatedDll, StackCheckCatchesAWrongArgumentSize) {
    EmulatedHost host("[FileVersion]\nValue=50\n", kSeed);
    const int args[2] = {3, 0};
    // Two ints for a one-int function: 8 bytes pushed where the DLL pops 4.
    host.emulator().call("SetBrake", std::span(reinterpret_cast<const std::uint8_t*>(args), 8));
    EXPECT_EQ(host.emulator().error(), "SetBrake popped 4 bytes of arguments; its caller pushed 8");
}

TEST_F(EmulatedDll, MatchesTheLinuxLibraryFrameByFrame) {
    std::uint32_t driveSeed = 1;
    // Each setting gets fresh hosts and its own drive seed, 1 to 4, so the drives differ too.
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name);
        LinuxHost linuxHost(s.ini.c_str(), kSeed);
        ASSERT_TRUE(linuxHost.ok());
        EmulatedHost windows(s.ini.c_str(), kSeed);
        ASSERT_EQ(windows.emulator().error(), "");
        double seconds = 0;
        const Difference d = driveSideBySide(linuxHost, windows, driveSeed++, &seconds);
        EXPECT_EQ(d.what, "") << "frame " << d.frame;
        EXPECT_EQ(windows.environment().messages, std::vector<std::string>{});
        // Detached here so the check below sees failures in those destructors, and so the log is
        // read after they ran.
        windows.emulator().detach();  // the run time's and the plug-in's destructors
        EXPECT_EQ(windows.emulator().error(), "");
        // Each debug.log line the same; on Windows each ends with CR LF (msvcrt's text mode).
        const std::string linuxLog = linuxHost.debugLog();
        std::string windowsLog = windows.debugLog();
        std::string stripped;
        // A CR is dropped only before an LF, so a lone CR stays and shows as a difference.
        for (std::size_t i = 0; i < windowsLog.size(); ++i) {
            if (windowsLog[i] == '\r' && i + 1 < windowsLog.size() && windowsLog[i + 1] == '\n')
                continue;
            stripped += windowsLog[i];
        }
        EXPECT_EQ(stripped, linuxLog);
        // With stripped equal to linuxLog, equal counts mean each LF had exactly one CR before it.
        EXPECT_EQ(std::count(windowsLog.begin(), windowsLog.end(), '\r'),
                  std::count(linuxLog.begin(), linuxLog.end(), '\n'));
        // Only this setting must write a real log; the others need only match, empty or not.
        if (std::string(s.name) == "debug log") {
            EXPECT_GT(linuxLog.size(), 100u);
        }
        // The rate counts only the DLL's time, both the calls through both() and its Elapse calls.
        std::printf("%s: %d frames, emulated DLL %.0f frames per second\n", s.name, kFrames,
                    kFrames / seconds);
    }
}

// The same drive with the DLL's clock one second off: the random entries must show it.
TEST_F(EmulatedDll, ADifferentRandomSeedIsSeen) {
    // The second setting: ATC, ATO and TASC with the roll-away brake.
    const std::string ini = settings()[1].ini;
    LinuxHost linuxHost(ini.c_str(), kSeed);
    EmulatedHost windows(ini.c_str(), kSeed + 1);
    // Any difference passes, but with no emulator error, so it comes from the answers themselves.
    const Difference d = driveSideBySide(linuxHost, windows, 2);
    EXPECT_NE(d.what, "");
    EXPECT_EQ(windows.emulator().error(), "");
}

}  // namespace
}  // namespace tovrin::dll_test
