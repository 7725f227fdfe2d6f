#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/remote_target.h"

namespace rastel {

// One client's conversation in Hamlib's rigctld text protocol: bytes in,
// answers out. Lines end in "\n" ("\r\n" too); a get answers with its values,
// one per line, a set with "RPRT <code>". The socket around it lives with the
// window.
class RigctlSession {
public:
    static constexpr std::size_t kMaxLine = 1024;

    RigctlSession(RemoteTarget& target, std::string version);

    // Handles every complete line in bytes. Called again while one of its
    // commands runs (a search lets events run), it only queues the bytes: the
    // running call handles them when the command is done, so answers stay in
    // order.
    void Receive(std::string_view bytes);
    // What is to be sent to the client, taken out of the session.
    std::string TakeOutput();
    // The client asked to end ("q"), or broke the protocol: send what is
    // pending, then close. Nothing more is read.
    bool Closing() const { return closing_; }
    bool Busy() const { return busy_; }

private:
    void HandleLine(std::string_view line);
    void Dispatch(std::string_view command, const std::vector<std::string_view>& args);
    void Report(int code);
    void Report(RemoteTarget::Outcome outcome);
    void AnswerFrequency();
    void SetFrequency(const std::vector<std::string_view>& args);
    void GetLevel(const std::vector<std::string_view>& args);
    void SetMode(const std::vector<std::string_view>& args);
    void SetVfo(const std::vector<std::string_view>& args);
    void RastelCommand(std::string_view command, const std::vector<std::string_view>& args);

    RemoteTarget& target_;
    std::string version_;
    std::string input_;
    std::size_t consumed_ = 0;  // bytes of input_ already handled
    std::string output_;
    bool busy_ = false;
    bool closing_ = false;
};

// What "l STRENGTH" reports for a status byte: dB relative to S9, -54 (S0)
// without lock; with lock 0 at the AFC window's centre, 6 dB less a level away
// and 12 dB less at its edges or beyond its scale.
int StrengthOfStatus(std::uint8_t status);

// The Hz of a "F" command, if it is a finite number within the tuner's range.
std::optional<double> ParseTuneHz(std::string_view text);

}  // namespace rastel
