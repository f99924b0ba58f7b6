#include "shell/gtk/request_body.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shell/gtk/g_ref.h"

namespace pos::shell::gtk {
namespace {

// How much of a body one turn of the loop reads: a 15 MB call takes a handful of turns.
constexpr std::size_t BODY_READ_STEP = 4 * 1024 * 1024;
// The room made for the first read; it doubles as the body grows. Memory is only claimed as the
// body needs it: claiming (and faulting in) megabytes for a call of a few bytes cost more than the
// whole call.
constexpr std::size_t FIRST_READ_ROOM = 16 * 1024;

struct BodyRead {
    GRef<GInputStream> stream;
    commands::BodyText bytes;
    std::size_t limit = 0;
    bridge::BodyDone done;
    FailureHold* hold = nullptr;
    // Whether the source that reads on waits for the stream's readiness (else: the next turn).
    bool waits_for_data = false;

    void finish(bridge::BodyBytes result) {
        hold->guard([&] { std::move(done)(std::move(result)); });
    }
};

using SharedRead = std::shared_ptr<BodyRead>;

enum class Step { ended, more, waiting };

// Reads up to one step of what the stream has now.
Step read_step(BodyRead& read) {
    auto* stream = G_POLLABLE_INPUT_STREAM(read.stream.get());
    std::size_t this_step = 0;
    while (this_step < BODY_READ_STEP) {
        const std::size_t have = read.bytes.size();
        const auto room = read.bytes.room(
            std::min({std::max(FIRST_READ_ROOM, have), BODY_READ_STEP - this_step, read.limit + 1 - have}));
        GError* error = nullptr;
        const gssize got =
            g_pollable_input_stream_read_nonblocking(stream, room.data(), room.size(), nullptr, &error);
        read.bytes.append(static_cast<std::size_t>(std::max<gssize>(got, 0)));
        if (got < 0) {
            const bool would_block = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
            g_error_free(error);
            if (would_block) return Step::waiting;
            read.finish(std::unexpected(bridge::BodyFailure::unreadable));
            return Step::ended;
        }
        if (got == 0) {
            read.finish(std::move(read.bytes));
            return Step::ended;
        }
        if (read.bytes.size() > read.limit) {
            read.finish(std::unexpected(bridge::BodyFailure::too_large));
            return Step::ended;
        }
        this_step += static_cast<std::size_t>(got);
    }
    return Step::more;
}

void read_on(SharedRead read, bool wait_for_data);

// Each source holds the read; it goes on as long as the same kind of source serves.
gboolean step_from_source(SharedRead& read) {
    const Step step = read_step(*read);
    if (step == Step::ended) return G_SOURCE_REMOVE;
    const bool waiting = step == Step::waiting;
    if (waiting == read->waits_for_data) return G_SOURCE_CONTINUE;
    read_on(read, waiting);
    return G_SOURCE_REMOVE;
}

gboolean on_turn(gpointer data) { return step_from_source(*static_cast<SharedRead*>(data)); }
gboolean on_readable(GObject*, gpointer data) { return step_from_source(*static_cast<SharedRead*>(data)); }
void release(gpointer data) { delete static_cast<SharedRead*>(data); }

void read_on(SharedRead read, bool wait_for_data) {
    read->waits_for_data = wait_for_data;
    GSource* source = wait_for_data ? g_pollable_input_stream_create_source(
                                          G_POLLABLE_INPUT_STREAM(read->stream.get()), nullptr)
                                    : g_idle_source_new();
    // The next step comes in its turn with the window's own events, not after all of them.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    if (wait_for_data) {
        g_source_set_callback(source,
                              reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_readable)),
                              new SharedRead(std::move(read)), release);
    } else {
        g_source_set_callback(source, on_turn, new SharedRead(std::move(read)), release);
    }
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace

bridge::BodySource request_body(WebKitURISchemeRequest* request, FailureHold& hold) {
    return [held = GRef<WebKitURISchemeRequest>::share(request), &hold](std::size_t limit,
                                                                        bridge::BodyDone done) mutable {
        auto read = std::make_shared<BodyRead>();
        read->stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(held.get()));
        read->limit = limit;
        read->done = std::move(done);
        read->hold = &hold;
        if (!read->stream) return read->finish(commands::BodyText());  // a request without a body
        if (!G_IS_POLLABLE_INPUT_STREAM(read->stream.get()) ||
            !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(read->stream.get()))) {
            // Every body of the engine's can be polled; one that cannot is not read by blocking.
            return read->finish(std::unexpected(bridge::BodyFailure::unreadable));
        }
        const Step step = read_step(*read);
        if (step != Step::ended) read_on(std::move(read), step == Step::waiting);
    };
}

}  // namespace pos::shell::gtk
