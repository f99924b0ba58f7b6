// The basic URL parser of the WHATWG URL Standard.
//
// The parser walks UTF-8 bytes rather than code points. That gives the same result: every decision
// the state machine makes is about an ASCII code point, no byte of a multi-byte sequence is ASCII,
// and every percent-encode set holds all non-ASCII code points, so encoding byte by byte equals
// encoding code point by code point. Input is made well-formed UTF-8 first.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/ascii_case.h"
#include "support/percent_encoding.h"
#include "support/text.h"
#include "support/url.h"
#include "support/url_host.h"

namespace pos::support {
namespace {

// c() returns this instead of a byte when the pointer is before the start or past the end, so
// states test for end of input like any other code point.
constexpr int end_of_input = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// An ASCII letter then ":" or "|", so "C|" counts; the normalized form below accepts only ":".
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The two bytes count only if the string ends there or goes on with "/", "\", "?" or "#": "C:/x"
// starts with a drive letter, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Dot segments are also recognised percent-encoded, in either case: "%2E" is a single dot, ".%2e"
// a double one.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// Every byte up to 0x20, which is the C0 controls and space; bytes of multi-byte UTF-8 are above
// 0x7F and never match.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trim_c0_control_or_space(std::string_view s) {
    while (!s.empty() && is_c0_control_or_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_c0_control_or_space(s.back())) s.remove_suffix(1);
    return s;
}

// Tabs, line feeds and carriage returns are dropped anywhere in the text, not only at the ends, so
// a newline inside "http:" is simply removed.
std::string without_tab_or_newline(std::string_view s) {
    std::string output;
    output.reserve(s.size());
    for (const char c : s) {
        if (c != '\t' && c != '\n' && c != '\r') output.push_back(c);
    }
    return output;
}

}  // namespace

// One run of the basic URL parser over input_, writing into url_ and reading base_ for relative
// input. Each state handles the byte at pointer_ and may step the pointer back so that the next
// state rereads it. buffer_ and the three flags carry a partial scheme, credentials, host, port,
// path or query from step to step.
class UrlParser {
public:
    // With a state override the machine starts in that state and changes an existing URL in place;
    // without one it starts at scheme start.
    UrlParser(Url& url, const Url* base, std::optional<Url::State> state_override, std::string input)
        : url_(url), base_(base), state_override_(state_override), input_(std::move(input)),
          state_(state_override.value_or(Url::State::scheme_start)) {}

    // False where the standard returns failure.
    bool run() {
        // After each state the pointer advances by one, and the state that sees pointer_ equal to
        // the input size (end_of_input) still runs once before the loop returns, so every state
        // gets to act on the end.
        for (;;) {
            const Step step = run_state();
            if (step == Step::fail) return false;
            if (step == Step::stop) return true;
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return true;
            ++pointer_;
        }
    }

private:
    using State = Url::State;
    using HostKind = Url::HostKind;
    // A state's outcome: go on with the machine, return (the URL as it stands), or return failure.
    enum class Step { next, stop, fail };

    // Bytes come back as 0 to 255, so none can equal end_of_input.
    int c() const {
        if (pointer_ < 0 || pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return end_of_input;
        return static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]);
    }
    // The input after the current code point.
    std::string_view remaining() const {
        // pointer_ may be -1 after a state steps back to the start; then this is the whole input.
        const auto next = static_cast<std::size_t>(pointer_ + 1);
        return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    // The input from the current code point on.
    std::string_view from_pointer() const { return std::string_view(input_).substr(static_cast<std::size_t>(pointer_)); }

    // The current byte, percent-encoded if `set` holds it.
    void append_current_encoded(std::string& output, PercentEncodeSet set) const {
        // Requires 0 <= pointer_ < input size; one byte, not one code point, is encoded.
        append_percent_encoded(output, std::string_view(input_).substr(static_cast<std::size_t>(pointer_), 1), set);
    }

    bool special() const { return url_.is_special(); }
    bool overridden() const { return state_override_.has_value(); }
    // "/", or "\" in a special URL: the characters that end a path segment or an authority.
    bool is_slash(int ch) const { return ch == '/' || (special() && ch == '\\'); }
    // Authority, host and port all end at end of input, a slash, "?" or "#".
    bool ends_authority(int ch) const { return ch == end_of_input || is_slash(ch) || ch == '?' || ch == '#'; }

    void set_host(ParsedHost host) {
        url_.host_kind_ = host.kind;
        url_.host_ = std::move(host.serialized);
    }
    void set_empty_host() { set_host({HostKind::empty, {}}); }
    // Only the host is copied here; copy_authority_from_base below takes username, password, host
    // and port together, while the file states copy only the host.
    void copy_host_from_base() {
        url_.host_kind_ = base_->host_kind_;
        url_.host_ = base_->host_;
    }
    void copy_authority_from_base() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        copy_host_from_base();
        url_.port_ = base_->port_;
    }

    // Drops the last segment, except that a file URL whose only segment is a normalized drive
    // letter keeps it: with path ["C:"], ".." leaves ["C:", ""], which is "/C:/".
    void shorten_path() {
        auto& path = url_.path_;
        if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
        if (!path.empty()) path.pop_back();
    }

    // The shared tail of the relative and file states: the base's path and query carry over, then
    // the input starts a query, a fragment, or a path relative to the base's last directory (for a
    // file URL, a path that starts with a drive letter replaces the base's path instead).
    void continue_from_base_path() {
        // Path and query are copied first so that input starting with "?" or "#" keeps the base
        // path.
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c() == '?') {
            // emplace replaces the copied base query with an empty one for the query state to
            // fill.
            start_query();
        } else if (c() == '#') {
            start_fragment();
        } else if (c() != end_of_input) {
            // Any other character is a relative path: the copied query goes, and the copied path
            // loses its last segment, so base path ["a", "b"] with input "c" ends as ["a", "c"].
            url_.query_.reset();
            if (url_.scheme_ == "file" && starts_with_windows_drive_letter(from_pointer())) {
                url_.path_.clear();
            } else {
                shorten_path();
            }
            state_ = State::path;
            // Stepping back lets the path state read this character as the first of the path.
            --pointer_;
        }
    }

    void start_query() {
        // The query is present but empty even if nothing follows "?", so "x?" differs from "x".
        url_.query_.emplace();
        state_ = State::query;
    }
    void start_fragment() {
        url_.fragment_.emplace();
        state_ = State::fragment;
    }

    Step run_state() {
        switch (state_) {
        case State::scheme_start: return scheme_start_state();
        case State::scheme: return scheme_state();
        case State::no_scheme: return no_scheme_state();
        case State::special_relative_or_authority: return special_relative_or_authority_state();
        case State::path_or_authority: return path_or_authority_state();
        case State::relative: return relative_state();
        case State::relative_slash: return relative_slash_state();
        case State::special_authority_slashes: return special_authority_slashes_state();
        case State::special_authority_ignore_slashes: return special_authority_ignore_slashes_state();
        case State::authority: return authority_state();
        // Both share one state; hostname differs only as an override, which host_state rejects at
        // a ":".
        case State::host:
        case State::hostname: return host_state();
        case State::port: return port_state();
        case State::file: return file_state();
        case State::file_slash: return file_slash_state();
        case State::file_host: return file_host_state();
        case State::path_start: return path_start_state();
        case State::path: return path_state();
        case State::opaque_path: return opaque_path_state();
        case State::query: return query_state();
        case State::fragment: return fragment_state();
        }
        // Reached only if state_ holds a value outside the cases above.
        return Step::fail;
    }

    Step scheme_start_state() {
        if (is_ascii_alpha(c())) {
            // Scheme letters are lowered as read, so "HTTP:" gives "http".
            buffer_.push_back(ascii_lower(static_cast<char>(c())));
            state_ = State::scheme;
        } else if (!overridden()) {
            state_ = State::no_scheme;
            // Stepping back makes no_scheme see this same character once the loop advances the
            // pointer.
            --pointer_;
        } else {
            return Step::fail;
        }
        return Step::next;
    }

    Step scheme_state() {
        const int ch = c();
        if (is_ascii_alphanumeric(ch) || ch == '+' || ch == '-' || ch == '.') {
            buffer_.push_back(ascii_lower(static_cast<char>(ch)));
            return Step::next;
        }
        if (ch != ':') {
            if (overridden()) return Step::fail;
            // Not a scheme after all: start over from the first code point without one.
            buffer_.clear();
            state_ = State::no_scheme;
            // For "a/b" with a base, "a" is buffered, "/" ends the attempt, and pointer_ becomes
            // -1, which the loop's increment turns into 0 so no_scheme starts at the first
            // character.
            pointer_ = -1;
            return Step::next;
        }
        if (overridden()) {
            // The protocol setter may not move a URL between special and not special, nor make a
            // file URL of one with credentials or a port, nor change a file URL with an empty host.
            if (special() != is_special_scheme(buffer_)) return Step::stop;
            // file URLs carry no credentials or port, so a URL with either cannot take the file
            // scheme.
            if ((url_.includes_credentials() || url_.port_) && buffer_ == "file") return Step::stop;
            if (url_.scheme_ == "file" && url_.host_kind_ == HostKind::empty) return Step::stop;
        }
        url_.scheme_ = buffer_;
        if (overridden()) {
            if (url_.port_ == default_port(url_.scheme_)) url_.port_.reset();
            return Step::stop;
        }
        buffer_.clear();
        if (url_.scheme_ == "file") {
            state_ = State::file;
        } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            // A special scheme equal to the base's may be relative to it, as in "http:x" against
            // an http base.
            state_ = State::special_relative_or_authority;
        } else if (special()) {
            state_ = State::special_authority_slashes;
        } else if (remaining().starts_with('/')) {
            // A non-special URL has an authority or a rooted path only when "/" follows the ":";
            // the pointer skips that slash so path_or_authority looks at the next byte.
            state_ = State::path_or_authority;
            ++pointer_;
        } else {
            // Otherwise the path is opaque, as in "mailto:x", and starts empty.
            url_.assign_opaque_path({});
            state_ = State::opaque_path;
        }
        return Step::next;
    }

    Step no_scheme_state() {
        // With no base, or with a base whose path is opaque, only a fragment ("#x") can be
        // resolved; anything else fails.
        if (base_ == nullptr || (base_->has_opaque_path() && c() != '#')) return Step::fail;
        // The URL takes everything of such a base except its fragment, which the input replaces.
        if (base_->has_opaque_path()) {
            url_.scheme_ = base_->scheme_;
            url_.path_ = base_->path_;
            url_.opaque_path_ = base_->opaque_path_;
            url_.query_ = base_->query_;
            start_fragment();
        } else {
            state_ = base_->scheme_ != "file" ? State::relative : State::file;
            --pointer_;
        }
        return Step::next;
    }

    Step special_relative_or_authority_state() {
        // Two slashes mean a new authority; anything else, a single slash included, is relative to
        // the base.
        if (c() == '/' && remaining().starts_with('/')) {
            state_ = State::special_authority_ignore_slashes;
            ++pointer_;
        } else {
            state_ = State::relative;
            --pointer_;
        }
        return Step::next;
    }

    Step path_or_authority_state() {
        if (c() == '/') {
            state_ = State::authority;
        } else {
            state_ = State::path;
            --pointer_;
        }
        return Step::next;
    }

    // The relative states take the base for granted, as the standard only reaches them with one; a
    // caller that starts there without a base gets failure rather than a null dereference.
    Step relative_state() {
        // The scheme is the base's; a slash goes on to relative_slash, and any other character
        // keeps the base's authority and edits its path.
        if (base_ == nullptr) return Step::fail;
        url_.scheme_ = base_->scheme_;
        if (is_slash(c())) {
            state_ = State::relative_slash;
            return Step::next;
        }
        copy_authority_from_base();
        continue_from_base_path();
        return Step::next;
    }

    Step relative_slash_state() {
        if (base_ == nullptr) return Step::fail;
        // In a special URL "//" or "/\" starts a new authority; "/x" instead keeps the base's
        // authority and starts a rooted path.
        if (special() && (c() == '/' || c() == '\\')) {
            state_ = State::special_authority_ignore_slashes;
        } else if (c() == '/') {
            state_ = State::authority;
        } else {
            copy_authority_from_base();
            state_ = State::path;
            --pointer_;
        }
        return Step::next;
    }

    Step special_authority_slashes_state() {
        // Both slashes are consumed when present; otherwise the pointer steps back and the next
        // state skips whatever slashes there are, so "http:h" and "http:\\h" both reach the
        // authority.
        if (c() == '/' && remaining().starts_with('/')) {
            ++pointer_;
        } else {
            --pointer_;
        }
        state_ = State::special_authority_ignore_slashes;
        return Step::next;
    }

    Step special_authority_ignore_slashes_state() {
        // A run of "/" and "\" of any length is skipped.
        if (c() != '/' && c() != '\\') {
            state_ = State::authority;
            --pointer_;
        }
        return Step::next;
    }

    Step authority_state() {
        if (c() == '@') {
            // Only the last "@" ends the credentials; an earlier one belongs to them.
            if (at_sign_seen_) buffer_.insert(0, "%40");
            // The flag stays set, so each later "@" prefixes the buffer with "%40": in "a@b@host"
            // the username ends as "a%40b".
            at_sign_seen_ = true;
            for (const char byte : buffer_) {
                // Only the first ":" splits username from password; later ones are encoded into
                // the password.
                if (byte == ':' && !password_token_seen_) {
                    password_token_seen_ = true;
                    continue;
                }
                append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                                       std::string_view(&byte, 1), PercentEncodeSet::userinfo);
            }
            buffer_.clear();
        } else if (ends_authority(c())) {
            if (at_sign_seen_ && buffer_.empty()) return Step::fail;
            // The pointer moves back over the buffered text and this byte, so host_state rereads
            // from the host's first byte: with "h/" the pointer lands before "h" and the loop's
            // increment puts it on "h".
            pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
            buffer_.clear();
            state_ = State::host;
        } else {
            buffer_.push_back(static_cast<char>(c()));
        }
        return Step::next;
    }

    Step host_state() {
        // For a file URL under an override, the host is handled by the file host state.
        if (overridden() && url_.scheme_ == "file") {
            --pointer_;
            state_ = State::file_host;
        } else if (c() == ':' && !inside_brackets_) {
            if (buffer_.empty()) return Step::fail;
            // The hostname setter may not set a port.
            if (state_override_ == State::hostname) return Step::fail;
            auto host = parse_host_record(buffer_, !special());
            if (!host) return Step::fail;
            set_host(std::move(*host));
            buffer_.clear();
            state_ = State::port;
        } else if (ends_authority(c())) {
            // The terminator is left for path_start to read.
            --pointer_;
            if (special() && buffer_.empty()) return Step::fail;
            // The host setter cannot empty the host of a URL that has credentials or a port.
            if (overridden() && buffer_.empty() && (url_.includes_credentials() || url_.port_)) return Step::fail;
            auto host = parse_host_record(buffer_, !special());
            if (!host) return Step::fail;
            set_host(std::move(*host));
            buffer_.clear();
            state_ = State::path_start;
            if (overridden()) return Step::stop;
        } else {
            if (c() == '[') inside_brackets_ = true;
            if (c() == ']') inside_brackets_ = false;
            buffer_.push_back(static_cast<char>(c()));
        }
        return Step::next;
    }

    Step port_state() {
        if (is_ascii_digit(c())) {
            buffer_.push_back(static_cast<char>(c()));
            return Step::next;
        }
        if (!ends_authority(c()) && !overridden()) return Step::fail;
        if (!buffer_.empty()) {
            unsigned long port = 0;
            for (const char digit : buffer_) {
                port = port * 10 + static_cast<unsigned long>(digit - '0');
                // Checked after each digit, so the value never exceeds 65535 by more than one
                // digit's step; leading zeros are allowed, so "00080" is 80.
                if (port > 0xFFFF) return Step::fail;
            }
            const auto value = static_cast<std::uint16_t>(port);
            url_.port_ = value == default_port(url_.scheme_) ? std::nullopt : std::optional<std::uint16_t>(value);
            buffer_.clear();
            if (overridden()) return Step::stop;
        }
        // Under an override, getting here means no digit was read, which fails.
        if (overridden()) return Step::fail;
        state_ = State::path_start;
        --pointer_;
        return Step::next;
    }

    Step file_state() {
        url_.scheme_ = "file";
        // The host starts empty and is replaced only if the input or the base names one.
        set_empty_host();
        if (c() == '/' || c() == '\\') {
            state_ = State::file_slash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
            copy_host_from_base();
            continue_from_base_path();
        } else {
            // With no file base the input starts the path.
            state_ = State::path;
            --pointer_;
        }
        return Step::next;
    }

    Step file_slash_state() {
        if (c() == '/' || c() == '\\') {
            state_ = State::file_host;
            return Step::next;
        }
        if (base_ != nullptr && base_->scheme_ == "file") {
            copy_host_from_base();
            // A path relative to a file URL on a drive stays on that drive.
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_->path_.front())) {
                url_.path_.push_back(base_->path_.front());
            }
        }
        state_ = State::path;
        --pointer_;
        return Step::next;
    }

    Step file_host_state() {
        const int ch = c();
        // A file host runs to the first "/", "\", "?", "#" or end of input; no credentials or port
        // are split off.
        if (ch != end_of_input && ch != '/' && ch != '\\' && ch != '?' && ch != '#') {
            buffer_.push_back(static_cast<char>(ch));
            return Step::next;
        }
        --pointer_;
        // Under an override a drive letter gets no special treatment and is parsed as a host.
        if (!overridden() && is_windows_drive_letter(buffer_)) {
            // "file://C:/" names a drive, not a host: the buffer becomes the first path segment.
            state_ = State::path;
        } else if (buffer_.empty()) {
            set_empty_host();
            if (overridden()) return Step::stop;
            state_ = State::path_start;
        } else {
            auto host = parse_host_record(buffer_, !special());
            if (!host) return Step::fail;
            if (host->kind == HostKind::domain && host->serialized == "localhost") host = ParsedHost{HostKind::empty, {}};
            set_host(std::move(*host));
            if (overridden()) return Step::stop;
            buffer_.clear();
            state_ = State::path_start;
        }
        return Step::next;
    }

    Step path_start_state() {
        if (special()) {
            state_ = State::path;
            // A leading slash is consumed as the path's separator; anything else is stepped back
            // over so the path state reads it as segment text.
            if (c() != '/' && c() != '\\') --pointer_;
        } else if (!overridden() && c() == '?') {
            // Outside an override, a non-special URL whose path would start with "?" or "#" gets
            // an empty path and goes straight to the query or fragment.
            start_query();
        } else if (!overridden() && c() == '#') {
            start_fragment();
        } else if (c() != end_of_input) {
            // Only "/" is a separator for a non-special URL here.
            state_ = State::path;
            if (c() != '/') --pointer_;
        } else if (overridden() && url_.host_kind_ == HostKind::none) {
            // The pathname setter on a URL with no host, given empty input, leaves a path of one
            // empty segment.
            url_.path_.emplace_back();
        }
        return Step::next;
    }

    Step path_state() {
        const int ch = c();
        // A segment runs to end of input, a slash, "?" or "#"; under an override "?" and "#" are
        // segment text.
        if (ch != end_of_input && !is_slash(ch) && (overridden() || (ch != '?' && ch != '#'))) {
            append_current_encoded(buffer_, PercentEncodeSet::path);
            return Step::next;
        }
        // ".." removes the last segment; when it ends the path, an empty segment is added, so
        // "/a/b/.." gives ["a", ""], that is "/a/".
        if (is_double_dot_segment(buffer_)) {
            shorten_path();
            if (!is_slash(ch)) url_.path_.emplace_back();
        } else if (is_single_dot_segment(buffer_)) {
            // "." adds nothing unless it ends the path, so "/a/." gives ["a", ""].
            if (!is_slash(ch)) url_.path_.emplace_back();
        } else {
            // A drive letter as the first segment of a file URL is normalized: "C|" becomes "C:".
            if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
            url_.path_.push_back(buffer_);
        }
        buffer_.clear();
        // The byte that ended the segment starts the query or fragment.
        if (ch == '?') start_query();
        if (ch == '#') start_fragment();
        return Step::next;
    }

    Step opaque_path_state() {
        const int ch = c();
        if (ch == '?') {
            start_query();
        } else if (ch == '#') {
            start_fragment();
        } else if (ch != end_of_input) {
            // The opaque path is created at its first byte, and only bytes in the C0 control set
            // are encoded.
            append_current_encoded(url_.opaque_path_ ? *url_.opaque_path_ : url_.opaque_path_.emplace(),
                                   PercentEncodeSet::c0_control);
        }
        return Step::next;
    }

    Step query_state() {
        const int ch = c();
        // The query is gathered raw and encoded only when it ends, with the set chosen by whether
        // the URL is special; under an override "#" is query text.
        if ((!overridden() && ch == '#') || ch == end_of_input) {
            // The query is created here when this state was entered without start_query, as under
            // an override.
            std::string& query = url_.query_ ? *url_.query_ : url_.query_.emplace();
            append_percent_encoded(query, buffer_, special() ? PercentEncodeSet::special_query : PercentEncodeSet::query);
            buffer_.clear();
            if (ch == '#') start_fragment();
        } else {
            buffer_.push_back(static_cast<char>(ch));
        }
        return Step::next;
    }

    Step fragment_state() {
        if (c() != end_of_input) {
            // Every byte after "#" goes to the fragment; it is created at the first byte if not
            // already present.
            append_current_encoded(url_.fragment_ ? *url_.fragment_ : url_.fragment_.emplace(), PercentEncodeSet::fragment);
        }
        return Step::next;
    }

    // The URL being built or, under an override, changed in place.
    Url& url_;
    // Null when no base URL is given.
    const Url* base_;
    std::optional<State> state_override_;
    std::string input_;
    State state_;
    // Index of the current byte; -1 after a state steps back from the first byte, and equal to the
    // input size at end of input.
    std::ptrdiff_t pointer_ = 0;
    // Text gathered by the scheme, authority, host, port, path and query states; each clears it
    // before the next state uses it.
    std::string buffer_;
    // Set by the first "@" of the authority and never reset.
    bool at_sign_seen_ = false;
    // Set while the host text is between "[" and "]", so colons there do not start a port.
    bool inside_brackets_ = false;
    // Set once a ":" has split the credentials; later credential bytes go to the password.
    bool password_token_seen_ = false;
};

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
    Url url;
    // Leading and trailing C0 controls and spaces are trimmed, then tabs and newlines removed
    // everywhere, before the machine runs with no override.
    std::string text = without_tab_or_newline(trim_c0_control_or_space(decode_utf8_lossy(input)));
    if (!UrlParser(url, base, std::nullopt, std::move(text)).run()) return std::nullopt;
    return url;
}

bool Url::parse_with_state_override(std::string_view input, State state_override) {
    // Unlike parse, the input is not trimmed of C0 controls or spaces, and there is no base.
    return UrlParser(*this, nullptr, state_override, without_tab_or_newline(decode_utf8_lossy(input))).run();
}

}  // namespace pos::support
