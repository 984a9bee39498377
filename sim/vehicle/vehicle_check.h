// Holds a vehicle's wiring against the plug-in's own table of outputs: the plug-in files and
// their bitness, the indices read that nobody writes, the outputs nobody shows or plays, and
// the elements whose kind does not fit the values of their index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vehicle/vehicle_reader.h"

namespace tovrin::sim::vehicle {

// Outputs of one device that the vehicle never shows (panel) or plays (sound).
struct Unused {
    std::string device;
    bool sound = false;
    std::vector<int> indices;
};

// What the check found of one plug-in file the vehicle names.
struct PluginStatus {
    const PluginRef* ref = nullptr;
    std::optional<std::uint16_t> machine;         // when the file is a PE image
    std::optional<std::filesystem::path> atsIni;  // the Ats.ini beside it
    std::size_t iniFindings = 0;
};

struct VehicleReport {
    std::vector<PluginStatus> plugins;
    std::vector<Finding> findings;  // the reader's and the check's, by file and line
    std::vector<Unused> unused;     // by device, in the order of the table
    bool soundsChecked = false;
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

// The machine field of a PE file's header (0x014C x86, 0x8664 x64); nullopt when the file is
// not a PE image.
std::optional<std::uint16_t> peMachine(const std::filesystem::path& file);

VehicleReport checkVehicle(const Vehicle& vehicle);

// "130-135, 140": runs of consecutive indices joined.
std::string indexRuns(const std::vector<int>& indices);

// The report as text, file names relative to the vehicle's folder.
std::string reportText(const Vehicle& vehicle, const VehicleReport& report);

// The report as JSON, with the call's exit status.
std::string reportJson(const Vehicle& vehicle, const VehicleReport& report, int status);

// The JSON of a call that could read nothing: its status (2) and why.
std::string unreadableJson(const std::string& path, const std::string& why);

inline constexpr int kVehicleClean = 0;
inline constexpr int kVehicleUnreadable = 2;
inline constexpr int kVehicleErrors = 3;

}  // namespace tovrin::sim::vehicle
