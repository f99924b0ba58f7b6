#pragma once

#include <memory>
#include <string>
#include <utility>

#include "commands/command_call.h"
#include "shell/bridge/parked_answers.h"
#include "shell/bridge/started_calls.h"

namespace pos::shell::bridge {

struct BridgeShared;

// The bridge of one web view: what its calls share.
class WebViewBridge {
public:
    WebViewBridge(std::shared_ptr<BridgeShared> shared, std::string window_label, std::string webview_label)
        : shared_(std::move(shared)),
          window_label_(std::move(window_label)),
          webview_label_(std::move(webview_label)),
          json_reader_(commands::make_json_reader()),
          parked_answers_(std::make_shared<ParkedAnswers>()),
          started_calls_(std::make_shared<StartedCalls>()) {}

    BridgeShared& shared() const { return *shared_; }
    const std::string& window_label() const { return window_label_; }
    const std::string& webview_label() const { return webview_label_; }
    // One reader for every call of the web view, so a large body reuses the index of the one before.
    const commands::JsonReader& json_reader() const { return json_reader_; }
    ParkedAnswers& parked_answers() { return *parked_answers_; }
    // For a reply that might outlive the web view: it then finds nothing to park in.
    std::weak_ptr<ParkedAnswers> parked_answers_handle() const { return parked_answers_; }
    StartedCalls& started_calls() { return *started_calls_; }
    // For a reply that might come after the web view is gone: it then has nothing to tell.
    std::weak_ptr<StartedCalls> started_calls_handle() const { return started_calls_; }

private:
    std::shared_ptr<BridgeShared> shared_;
    std::string window_label_;
    std::string webview_label_;
    commands::JsonReader json_reader_;
    std::shared_ptr<ParkedAnswers> parked_answers_;
    std::shared_ptr<StartedCalls> started_calls_;
};

}  // namespace pos::shell::bridge
