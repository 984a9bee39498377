/*
 * Writes the per-frame trace as CSV. The constructor prints the header once, with one extra column
 * for each chosen panel index and each chosen sound index. Every onFrame call then prints one row
 * whose columns follow the same order, so the stored index lists keep header and rows aligned.
 */
#include "output/trace_writer.h"

namespace tovrin::sim {

TraceWriter::TraceWriter(std::FILE* out, std::vector<int> panel, std::vector<int> sound)
    : out_(out), panel_(std::move(panel)), sound_(std::move(sound)) {
    std::fputs(
        "frame,time_ms,location_m,speed_kmh,bc_kpa,mr_kpa,current_a,doors_closed,"
        "power_handle,brake_handle,reverser_handle,power_cmd,brake_cmd,reverser_cmd,"
        "constant_speed_cmd",
        out_);
    for (int p : panel_) std::fprintf(out_, ",panel_%d", p);
    for (int s : sound_) std::fprintf(out_, ",sound_%d", s);
    std::fputc('\n', out_);
}

void TraceWriter::onFrame(const FrameView& f) {
    const TrainState& t = f.train;
    std::fprintf(out_, "%llu,%d,%.3f,%.3f,%.1f,%.1f,%.1f,%d,%d,%d,%d,%d,%d,%d,%d",
                 static_cast<unsigned long long>(f.frame), f.timeMs, t.location, t.speed,
                 t.bcPressure, t.mrPressure, t.current, f.doorsClosed ? 1 : 0, f.powerHandle,
                 f.brakeHandle, f.reverserHandle, f.command.power, f.command.brake,
                 f.command.reverser, f.command.constantSpeed);
    // Each chosen index is read straight from the frame's panel and sound arrays in the order
    // given to the constructor, so each one must lie inside those arrays.
    for (int p : panel_) std::fprintf(out_, ",%d", f.panel[p]);
    for (int s : sound_) std::fprintf(out_, ",%d", f.sound[s]);
    std::fputc('\n', out_);
}

}  // namespace tovrin::sim
