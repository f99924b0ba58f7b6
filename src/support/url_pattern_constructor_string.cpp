#include "support/url_pattern_constructor_string.h"

#include <optional>
#include <vector>

#include "support/url_pattern_canonicalize.h"
#include "support/url_pattern_component.h"
#include "support/url_pattern_tokenizer.h"

namespace pos::support::urlpattern {
namespace {

// The components in the order they appear in a URL. init holds until a ":" shows a protocol,
// authority holds until an "@" or a delimiter tells username from hostname, and done follows the
// end token.
enum class State {
    init,
    protocol,
    authority,
    username,
    password,
    hostname,
    port,
    pathname,
    search,
    hash,
    done
};

class ConstructorStringParser {
public:
    explicit ConstructorStringParser(std::string_view input) : input_(input) {}

    std::expected<UrlPatternInit, UrlPatternError> run() {
        // The lenient policy lets text that the pattern syntax would refuse still arrive as
        // tokens. The invalid_character tokens among them count like plain characters in the
        // boundary checks below.
        auto tokens = tokenize(input_, TokenizePolicy::lenient);
        if (!tokens) return std::unexpected(tokens.error());
        tokens_ = std::move(*tokens);
        while (token_index_ < tokens_.size()) {
            // change_state and rewind set the increment to 0, so the loop reads the token at the
            // new index instead of stepping past it.
            token_increment_ = 1;
            if (tokens_[token_index_].type == TokenType::end) {
                if (state_ == State::init) {
                    // No protocol: the text is relative and starts with a pathname, search or hash.
                    rewind();
                    // With no protocol, component_start_ is still 0, so the whole text is read
                    // again. For example, "/foo?x" gives pathname "/foo" and search "x", and "#x"
                    // gives only hash "x".
                    if (is_hash_prefix()) {
                        change_state(State::hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::search, 1);
                    } else {
                        // The skip is 0 because a pathname keeps its leading "/", while the "#" or
                        // "?" in front of a hash or search is dropped.
                        change_state(State::pathname, 0);
                    }
                    token_index_ += token_increment_;
                    continue;
                }
                if (state_ == State::authority) {
                    // No "@": the authority is a host.
                    rewind_and_set_state(State::hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                // In any other state the open component runs up to the end token, and change_state
                // stores its text.
                change_state(State::done, 0);
                break;
            }
            // No component boundary lies inside a "{...}" group.
            if (is_group_open()) {
                // Only open and close tokens change the depth; every token in between is passed
                // over without step seeing it.
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            if (group_depth_ > 0) {
                if (is_group_close()) {
                    // The close token itself still goes on to step below, like any token outside a
                    // group.
                    --group_depth_;
                } else if (ends_host_or_port_inside_group()) {
                    // Skipping it would leave the rest of the URL in the host, where the URL parser
                    // would quietly cut it off ("https://example.c{om/fo}o").
                    return std::unexpected(UrlPatternError{
                        "a \"{...}\" group in the hostname or port holds the start of the pathname, search "
                        "or hash"});
                } else {
                    token_index_ += token_increment_;
                    continue;
                }
            }
            if (auto stepped = step(); !stepped) return std::unexpected(stepped.error());
            token_index_ += token_increment_;
        }
        // Naming a host but no port means the default port, not any port.
        if (result_.hostname && !result_.port) result_.port = "";
        return std::move(result_);
    }

private:
    std::expected<void, UrlPatternError> step() {
        switch (state_) {
            case State::init:
                // The ":" proves the text so far is a protocol, so reading starts again from the
                // first token, this time in the protocol state.
                if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
                break;
            case State::protocol:
                if (is_protocol_suffix()) {
                    auto special = compute_protocol_matches_special_scheme();
                    if (!special) return std::unexpected(special.error());
                    protocol_matches_special_scheme_ = *special;
                    State next = State::pathname;
                    std::size_t skip = 1;
                    // A "//" after the ":" is skipped together with it (3 tokens). A special
                    // scheme without "//" still moves to the authority: "https:example.com" ends
                    // in the authority state, and the end token turns "example.com" into the
                    // hostname.
                    if (next_is_authority_slashes()) {
                        next = State::authority;
                        skip = 3;
                    } else if (protocol_matches_special_scheme_) {
                        next = State::authority;
                    }
                    change_state(next, skip);
                }
                break;
            case State::authority:
                if (is_identity_terminator()) {
                    rewind_and_set_state(State::username);
                } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                    rewind_and_set_state(State::hostname);
                }
                break;
            case State::username:
                if (is_password_prefix()) {
                    change_state(State::password, 1);
                } else if (is_identity_terminator()) {
                    change_state(State::hostname, 1);
                }
                break;
            case State::password:
                if (is_identity_terminator()) change_state(State::hostname, 1);
                break;
            case State::hostname:
                if (is_ipv6_open()) {
                    ++hostname_ipv6_bracket_depth_;
                } else if (is_ipv6_close()) {
                    --hostname_ipv6_bracket_depth_;
                } else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) {
                    change_state(State::port, 1);
                } else {
                    move_on_to_pathname_search_or_hash(true);
                }
                break;
            case State::port:
                move_on_to_pathname_search_or_hash(true);
                break;
            case State::pathname:
                // Inside a pathname a "/" is ordinary text, so only "?" or "#" ends it.
                move_on_to_pathname_search_or_hash(false);
                break;
            case State::search:
                if (is_hash_prefix()) change_state(State::hash, 1);
                break;
            case State::hash:
            case State::done:
                break;
        }
        return {};
    }

    // The way out of the host, the port and the pathname: to a later component, if one starts here.
    void move_on_to_pathname_search_or_hash(bool pathname_may_start) {
        if (pathname_may_start && is_pathname_start()) {
            change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
            change_state(State::search, 1);
        } else if (is_hash_prefix()) {
            change_state(State::hash, 1);
        }
    }

    // init, authority and done have no member, so leaving those states stores nothing.
    std::optional<std::string>* component(State state) {
        switch (state) {
            case State::protocol:
                return &result_.protocol;
            case State::username:
                return &result_.username;
            case State::password:
                return &result_.password;
            case State::hostname:
                return &result_.hostname;
            case State::port:
                return &result_.port;
            case State::pathname:
                return &result_.pathname;
            case State::search:
                return &result_.search;
            case State::hash:
                return &result_.hash;
            default:
                return nullptr;
        }
    }

    static bool is_one_of(State state, std::initializer_list<State> states) {
        for (const State s : states) {
            if (s == state) return true;
        }
        return false;
    }

    void change_state(State new_state, std::size_t skip) {
        // The text of the state being left is stored before state_ changes, because component()
        // and make_component_string read the current state and token.
        if (auto* slot = component(state_)) *slot = make_component_string();
        // Components skipped over between two named ones are empty, not wildcards.
        if (state_ != State::init && new_state != State::done) {
            using enum State;
            if (is_one_of(state_, {protocol, authority, username, password}) &&
                is_one_of(new_state, {port, pathname, search, hash}) && !result_.hostname) {
                result_.hostname = "";
            }
            if (is_one_of(state_, {protocol, authority, username, password, hostname, port}) &&
                is_one_of(new_state, {search, hash}) && !result_.pathname) {
                result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
            }
            if (is_one_of(state_, {protocol, authority, username, password, hostname, port, pathname}) &&
                new_state == hash && !result_.search) {
                result_.search = "";
            }
        }
        state_ = new_state;
        // The skip passes over the delimiter, so the next component's text starts after it.
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }

    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // An index past the end reads the last token, so a lookahead such as next_is_authority_slashes
    // near the end of the text stays in range.
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        // A token with the same value but another type, one that belongs to the pattern syntax,
        // never marks a component boundary.
        if (token.value != value) return false;
        return token.type == TokenType::character || token.type == TokenType::escaped_character ||
               token.type == TokenType::invalid_character;
    }

    bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index_ + 1, "/") &&
               is_non_special_pattern_char(token_index_ + 2, "/");
    }
    bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
    bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool ends_host_or_port_inside_group() const {
        // Only the hostname and the port are checked this way; a "/" inside a group in a pathname
        // is ordinary pattern text.
        if (state_ != State::hostname && state_ != State::port) return false;
        return is_pathname_start() || is_search_prefix() || is_hash_prefix();
    }
    bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
    bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
    bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
    bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
    bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
    bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

    // A "?" is a search prefix unless it is the modifier of the group before it.
    bool is_search_prefix() const {
        if (is_non_special_pattern_char(token_index_, "?")) return true;
        if (tokens_[token_index_].value != "?") return false;
        // With no token before it, a "?" cannot be a modifier.
        if (token_index_ == 0) return true;
        const TokenType previous = safe_token(token_index_ - 1).type;
        // For example, the "?" in "/books/:id?" follows a name token, so it makes the group
        // optional and stays in the pathname.
        return previous != TokenType::name && previous != TokenType::regexp && previous != TokenType::close &&
               previous != TokenType::asterisk;
    }

    std::string make_component_string() const {
        // After a skip, component_start_ may lie past the last token, so it is read through
        // safe_token. The current token, the delimiter, is left out of the text.
        const std::size_t start = safe_token(component_start_).index;
        const std::size_t end = tokens_[token_index_].index;
        return std::string(input_.substr(start, end - start));
    }

    // The protocol is compiled early: whether it can match a special scheme decides whether an
    // authority follows and what an absent pathname becomes.
    std::expected<bool, UrlPatternError> compute_protocol_matches_special_scheme() const {
        // The protocol is compiled with default_options, so the caller's options play no part in
        // it, and a protocol that does not compile makes the whole parse fail.
        auto protocol = Component::compile(make_component_string(), canonicalize_protocol, default_options());
        if (!protocol) return std::unexpected(protocol.error());
        return protocol_component_matches_special_scheme(*protocol);
    }

    std::string_view input_;
    std::vector<Token> tokens_;
    UrlPatternInit result_;
    // The index of the first token of the component being read, which is where rewind returns to.
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    // How far the loop moves after the current token: 1 normally, and 0 once change_state or
    // rewind has already placed token_index_.
    std::size_t token_increment_ = 1;
    std::size_t group_depth_ = 0;
    long hostname_ipv6_bracket_depth_ = 0;  // may dip below zero on a stray "]"
    // Set when the protocol ends. It is read again by change_state when it fills in a skipped
    // pathname.
    bool protocol_matches_special_scheme_ = false;
    State state_ = State::init;
};

}  // namespace

std::expected<UrlPatternInit, UrlPatternError> parse_constructor_string(std::string_view input) {
    // A fresh parser for each call: its state and its view of input last only for this call.
    return ConstructorStringParser(input).run();
}

}  // namespace pos::support::urlpattern
