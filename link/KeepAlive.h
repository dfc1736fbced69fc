#pragma once

// Keep-alive: "#live?" every 10 s to every connected slot of a chunk, drop at 50 s of silence.
namespace zuvlink {

constexpr int kProbeSeconds = 10;
constexpr int kDropSeconds = 50;

void ThreadLive(int init, int end);

} // namespace zuvlink
