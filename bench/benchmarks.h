/*
 * Declares each benchmark part's entry point; rastel_bench's main calls them, and StartupChild is
 * what a re-executed start-up child process runs.
 */
#pragma once

namespace rastel::bench {

void BenchStartup(const char* self, int runs);
int StartupChild(int argc, char** argv, const char* kind);
void BenchSearch(int runs);
void BenchIdle(int runs);
void BenchInput(int runs);
void BenchRemote(int runs);
void BenchSurvey(int runs);
void BenchPicture(int runs);
void BenchRadio(int runs);
void BenchSound(int runs);

}  // namespace rastel::bench
