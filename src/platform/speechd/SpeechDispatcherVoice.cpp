// The game's words through libspeechd, speech-dispatcher's C library, on a thread of the voice's own: the
// game's thread only queues words, so a service that stops answering can never stop the game.
#include "platform/speechd/SpeechDispatcherVoice.h"

#include <libspeechd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>

namespace delvaro::speechd {

namespace {

using Clock = std::chrono::steady_clock;

// One UTF-8 character, which speech-dispatcher spells as a character rather than reading as a word ("a").
bool isOneCharacter(std::string_view words) {
    if (words.empty()) return false;
    const auto lead = static_cast<unsigned char>(words.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return words.size() == length;
}

// The library writes to the service's socket, and a write to a service that went away raises SIGPIPE,
// which would end the game. While one is alive, the signal is held back on this thread, and one raised by
// its writes is taken before it is let through again.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    }
    ~SigpipeHeld() {
        if (!alreadyPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t before_{};
    bool alreadyPending_ = false;
};

// The address is the service's default (its socket in the user's runtime folder, or the one the
// SPEECHD_ADDRESS of the player's session names); autospawn starts the service where it is allowed.
SPDConnection* openConnection(std::string& reason) {
    char* error = nullptr;
    SPDConnection* connection = spd_open2("delvaro", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection == nullptr) reason = describeOpenFailure(error != nullptr ? error : "");
    std::free(error);
    return connection;
}

// Message priority: queued behind the game's earlier words (text priority would cancel each with the next).
bool send(SPDConnection* connection, const std::string& text, SpeechKind kind) {
    if (kind == SpeechKind::Interrupting && spd_cancel(connection) != 0) return false;
    const bool oneCharacter = isOneCharacter(text);
    const int result = oneCharacter ? spd_char(connection, SPD_MESSAGE, text.c_str())
                                    : spd_say(connection, SPD_MESSAGE, text.c_str());
    // spd_say answers with the message's id, spd_char with 0.
    return result >= 0;
}

void close(SPDConnection*& connection) {
    if (connection == nullptr) return;
    const SigpipeHeld held;
    spd_close(connection);
    connection = nullptr;
}

} // namespace

std::string describeOpenFailure(std::string_view libraryMessage) {
    std::string_view message = libraryMessage;
    if (message.starts_with("Error: ")) message.remove_prefix(7);
    constexpr std::string_view kAutospawn = " Autospawn: ";
    const std::size_t autospawn = message.find(kAutospawn);
    std::string_view connecting = message.substr(0, autospawn);
    while (!connecting.empty() && (connecting.back() == '.' || connecting.back() == ' '))
        connecting.remove_suffix(1);
    if (connecting.empty()) connecting = "no connection";
    std::string description(connecting);
    if (!description.empty() && description.starts_with("Can't")) description.replace(0, 5, "cannot");
    if (autospawn == std::string_view::npos) return description;
    // The library's own words for a start that failed end in the reason the service gave, often none.
    std::string_view started = message.substr(autospawn + kAutospawn.size());
    constexpr std::string_view kReason = "stating this as a reason:";
    const std::size_t reasonAt = started.find(kReason);
    std::string_view reason =
        reasonAt == std::string_view::npos ? started : started.substr(reasonAt + kReason.size());
    while (!reason.empty() && (reason.front() == ' ' || reason.front() == '\n')) reason.remove_prefix(1);
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\n' || reason.back() == '.'))
        reason.remove_suffix(1);
    if (reason.empty()) return description + ", and starting the service failed without saying why";
    return description + ", and starting the service failed: " + std::string(reason);
}

// What the game's thread and the voice's thread share. The voice's thread holds it too, so that a thread
// stuck in a call to a service that stopped answering can be left behind when the game ends.
struct SpeechDispatcherVoice::Channel {
    std::mutex mutex;
    std::condition_variable wake; // words queued, the connection's first answer, the thread's end
    std::deque<std::pair<std::string, SpeechKind>> waiting;
    enum class State { Opening, Open, Dropped } state = State::Opening;
    std::string openFailure; // why the first connection failed
    bool ending = false;
    bool finished = false;
    // Since when the voice's thread has waited on the service, while it does.
    std::optional<Clock::time_point> callSince;
    bool told = false; // the line about the service's end is on standard error

    // Stops all speech, once, with one line on standard error. Called with the mutex held.
    void drop(const char* why) {
        state = State::Dropped;
        waiting.clear();
        if (told) return;
        told = true;
        std::fprintf(stderr, "delvaro: speech-dispatcher %s; the game plays on without speech\n", why);
    }
    // Whether the voice's thread has waited on the service longer than a service that works ever takes.
    bool stuck(Clock::time_point now) const { return callSince && now - *callSince > kAnswerWait; }
};

namespace {

// The voice's thread: opens the connection, then says the queued words in their order until the voice ends.
void speak(const std::shared_ptr<SpeechDispatcherVoice::Channel>& channel) {
    using State = SpeechDispatcherVoice::Channel::State;
    std::unique_lock lock(channel->mutex);
    channel->callSince = Clock::now();
    lock.unlock();
    std::string reason;
    SPDConnection* connection = openConnection(reason);
    lock.lock();
    channel->callSince.reset();
    if (channel->state == State::Opening) {
        if (connection != nullptr) {
            channel->state = State::Open;
        } else {
            channel->state = State::Dropped;
            channel->openFailure = reason;
        }
    }
    channel->wake.notify_all();
    // A connection lost once is opened again once: a service restarted by the desktop is heard again.
    bool reopened = false;
    for (;;) {
        channel->wake.wait(lock, [&] { return channel->ending || !channel->waiting.empty(); });
        if (channel->state != State::Open || channel->waiting.empty()) break;
        auto [text, kind] = std::move(channel->waiting.front());
        channel->waiting.pop_front();
        channel->callSince = Clock::now();
        lock.unlock();
        bool said = false;
        {
            const SigpipeHeld held;
            said = connection != nullptr && send(connection, text, kind);
            if (!said && !reopened) {
                close(connection);
                reopened = true;
                connection = openConnection(reason);
                said = connection != nullptr && send(connection, text, kind);
            }
        }
        lock.lock();
        channel->callSince.reset();
        if (!said && channel->state == State::Open) channel->drop("went away");
    }
    lock.unlock();
    close(connection);
    lock.lock();
    channel->finished = true;
    channel->wake.notify_all();
}

} // namespace

SpeechDispatcherVoice::SpeechDispatcherVoice() : channel_(std::make_shared<Channel>()) {
    // The thread takes none of the program's signals: SIGINT, SIGTERM and SIGHUP go to the game's own
    // handling, as without speech.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread(speak, channel_);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    thread_ = std::move(thread);

    std::unique_lock lock(channel_->mutex);
    const bool answered =
        channel_->wake.wait_for(lock, kOpenWait, [&] { return channel_->state != Channel::State::Opening; });
    if (answered && channel_->state == Channel::State::Open) return;
    const std::string why = answered ? channel_->openFailure : "no answer from the service";
    channel_->state = Channel::State::Dropped;
    channel_->told = true;
    lock.unlock();
    leaveThread();
    throw SpeechUnavailable("speech-dispatcher: " + why);
}

SpeechDispatcherVoice::~SpeechDispatcherVoice() {
    leaveThread();
}

void SpeechDispatcherVoice::leaveThread() {
    std::unique_lock lock(channel_->mutex);
    channel_->ending = true;
    channel_->wake.notify_all();
    // The words still queued go out first; a service that answers takes milliseconds for them. A thread
    // already stuck that long in a call is not waited for again.
    const Clock::time_point deadline = Clock::now() + kAnswerWait;
    while (!channel_->finished && !channel_->stuck(Clock::now()) && Clock::now() < deadline)
        channel_->wake.wait_for(lock, std::chrono::milliseconds(20));
    if (!channel_->finished) {
        channel_->drop("stopped answering");
        lock.unlock();
        // Stuck in a call that may never return: it is left to end with the program.
        thread_.detach();
        return;
    }
    lock.unlock();
    thread_.join();
}

void SpeechDispatcherVoice::say(std::string_view words, SpeechKind kind) {
    if (words.empty()) return;
    const std::lock_guard lock(channel_->mutex);
    if (channel_->state != Channel::State::Open) return;
    if (channel_->stuck(Clock::now())) {
        channel_->drop("stopped answering");
        return;
    }
    // What interrupting words would cancel need not be said at all.
    if (kind == SpeechKind::Interrupting) channel_->waiting.clear();
    channel_->waiting.emplace_back(std::string(words), kind);
    channel_->wake.notify_all();
}

} // namespace delvaro::speechd
