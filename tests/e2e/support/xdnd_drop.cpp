/*
 * Acts as the source of an XDND drag, so a test can drop file URIs onto another client's window.
 * drag_files_onto first checks that the target has XdndAware. It then creates a DragSource, whose
 * hidden window owns XdndSelection, and sends Enter and Position. If the Status that comes back
 * accepts the drag, it sends Drop and waits for Finished; otherwise it sends Leave. While waiting,
 * DragSource answers the target's selection requests with the URI list and counts them in the
 * outcome. One deadline covers both waits.
 */
#include "e2e/support/xdnd_drop.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <optional>

namespace pos::e2e {

using sandbox::XSession;

namespace {

// Sent in the top byte of XdndEnter's first data word, as XDND_VERSION << 24.
constexpr long XDND_VERSION = 5;

// The drag source: an unmapped window of ours that owns the XdndSelection.
class DragSource {
public:
    DragSource(const XSession& session, std::string uri_list)
        : session_(session), display_(session.display()), uri_list_(std::move(uri_list)) {
        // A 1x1 window that is never mapped. It only gives an identity for owning the selection
        // and for the source field of each message.
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
        // Because this window owns XdndSelection, the target's requests for the data arrive here
        // as SelectionRequest events.
        XSetSelectionOwner(display_, atom("XdndSelection"), window_, CurrentTime);
        XFlush(display_);
    }
    ~DragSource() {
        // Destroying the owner window also gives up ownership of the selection.
        XDestroyWindow(display_, window_);
        XFlush(display_);
    }
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    Window window() const { return window_; }
    Atom atom(const char* name) const { return session_.atom(name); }

    // Every message carries the source window in data.l[0], with l1 to l4 in the remaining words.
    // XSendEvent with an empty event mask delivers the event to the client that created the target
    // window.
    void send(Window target, const char* type, long l1, long l2, long l3, long l4) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(window_);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Handles events until `type` arrives from the target (answering data requests meanwhile) or
    // the deadline passes; returns the message's first data words.
    std::optional<XClientMessageEvent> wait_for(const char* type, std::chrono::steady_clock::time_point deadline,
                                                DropOutcome& outcome) {
        // Events that are neither a SelectionRequest nor the wanted message from the target are
        // read and dropped.
        const Atom wanted = atom(type);
        for (;;) {
            // The queue is drained before the clock is checked, so a reply that is already waiting
            // is returned even when the deadline has just passed.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) {
                    answer(event.xselectionrequest);
                    ++outcome.data_requests;
                } else if (event.type == ClientMessage && event.xclient.window == window_ &&
                           event.xclient.message_type == wanted) {
                    return event.xclient;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd pfd{ConnectionNumber(display_), POLLIN, 0};
            // Sleeps at most 100 ms, or until the X connection has input, then drains the queue
            // again.
            poll(&pfd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        }
    }

private:
    void answer(const XSelectionRequestEvent& request) const {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // When the requestor names no property, the target atom is used as the property name.
        reply.xselection.property = request.property != None ? request.property : request.target;
        if (request.target == atom("text/uri-list")) {
            XChangeProperty(display_, request.requestor, reply.xselection.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(uri_list_.data()),
                            static_cast<int>(uri_list_.size()));
        } else if (request.target == atom("TARGETS")) {
            const Atom targets[] = {atom("TARGETS"), atom("text/uri-list")};
            XChangeProperty(display_, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 2);
        } else {
            // A reply with property None tells the requestor that the conversion was refused; only
            // TARGETS and text/uri-list are served.
            reply.xselection.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    const XSession& session_;
    Display* display_;
    std::string uri_list_;
    Window window_ = 0;
};

}  // namespace

DropOutcome drag_files_onto(const XSession& session, Window target, int x, int y,
                            const std::vector<std::string>& file_uris, std::chrono::milliseconds timeout) {
    DropOutcome outcome;
    outcome.target_aware = session.has_property(target, "XdndAware");
    // Without XdndAware nothing is sent, and all other fields keep their defaults.
    if (!outcome.target_aware) return outcome;

    std::string uri_list;
    for (const auto& uri : file_uris) uri_list += uri + "\r\n";
    DragSource source(session, uri_list);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto where = session.geometry(target);
    // The point is in root coordinates, with x in the high 16 bits and y in the low 16. A target
    // at (100,50) with x=10 and y=20 gives (110 << 16) | 70 = 7209030.
    const long point = (static_cast<long>(where.x + x) << 16) | static_cast<long>(where.y + y);

    // In l1, bit 0 is clear beside the version, so the one type in l2 is the whole offer.
    source.send(target, "XdndEnter", XDND_VERSION << 24, static_cast<long>(source.atom("text/uri-list")), 0, 0);
    source.send(target, "XdndPosition", 0, point, CurrentTime, static_cast<long>(source.atom("XdndActionCopy")));
    const auto status = source.wait_for("XdndStatus", deadline, outcome);
    // Bit 0 of the Status's second word is the target's acceptance. No Status before the deadline
    // counts as a refusal.
    outcome.accepted = status && (status->data.l[1] & 1) != 0;
    if (!outcome.accepted) {
        // Leave ends the drag, so the target does not keep waiting for a drop.
        source.send(target, "XdndLeave", 0, 0, 0, 0);
        return outcome;
    }
    source.send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    outcome.dropped = true;
    // This wait uses what is left of the same deadline, and data requests that arrive meanwhile
    // are still answered and counted.
    outcome.finished = source.wait_for("XdndFinished", deadline, outcome).has_value();
    return outcome;
}

}  // namespace pos::e2e
