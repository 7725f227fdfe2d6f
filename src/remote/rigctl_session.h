#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "remote/remote_target.h"

namespace rastel {

// One client's conversation in Hamlib's rigctld text protocol: bytes in,
// answers out. Lines end in "\n" ("\r\n" too) and may hold several commands,
// each with its own arguments ("F 175250000 f"). A command may carry one of
// rigctld's extended-response prefixes ("+f", ";\get_freq"): it is then
// answered with its long name, labelled values and an RPRT line. Otherwise a
// get answers with its values, one per line, a set with "RPRT <code>".
class RigctlSession {
public:
    // The longest line taken, not counting its end; anything longer breaks
    // the protocol and ends the connection.
    static constexpr std::size_t kMaxLine = 1024;

    RigctlSession(RemoteTarget& target, std::string version);

    // Queues bytes without handling them.
    void Feed(std::string_view bytes);
    // Handles the first queued line when it is complete (or too long), and
    // says whether it did.
    bool HandleNext();
    // A line is complete (or too long) and waits for HandleNext.
    bool HasWork() const;
    // Bytes queued and not yet handled.
    std::size_t Unread() const { return input_.size() - consumed_; }

    // Feed, then every complete line. Called again while one of its commands
    // runs (a search lets events run), it only queues the bytes: the running
    // call handles them when the command is done, so answers stay in order.
    void Receive(std::string_view bytes);
    // What is to be sent to the client, taken out of the session.
    std::string TakeOutput();
    // The client asked to end ("q"), or broke the protocol: send what is
    // pending, then close. Nothing more is read.
    bool Closing() const { return closing_; }
    bool Busy() const { return busy_; }
    // Commands run so far: a line of blanks, or half a line, is none.
    std::uint64_t CommandsRun() const { return commandsRun_; }

    struct Reply;
    struct Command;

private:
    static const Command* Find(std::string_view word);
    void HandleLine(std::string_view line);
    void RunCommand(const Command& command, char separator, const std::vector<std::string_view>& args);

    Reply SetFrequency(std::string_view hz);
    Reply GetLevel(std::string_view name);
    Reply SetMode(std::string_view mode);
    Reply SetVfo(std::string_view vfo);
    Reply VfoInfo(std::string_view vfo);
    Reply Status();
    Reply PickChannel(std::string_view name);
    Reply Step(std::string_view name);
    Reply Search(std::string_view direction);
    Reply Frequency() const;
    Reply Mode() const;
    double ModeMHz() const;
    Reply ReplyFor(RemoteTarget::Outcome outcome) const;  // the protocol's code for what the target made of a command

    RemoteTarget& target_;
    std::string version_;
    std::string input_;
    std::size_t consumed_ = 0;  // bytes of input_ already handled
    std::string output_;
    bool busy_ = false;
    bool closing_ = false;
    std::uint64_t commandsRun_ = 0;
};

}  // namespace rastel
