/*
 * Stands in for the desktop in unit tests, with a web view and a platform that record requests in
 * public members for the test to read. Answers come from values the test sets beforehand and are
 * given inside the call itself, except that a held save dialog waits for the test. Posted tasks
 * wait too, in a queue that runs when the test calls drain(). Only that queue is guarded by a
 * mutex, so the recording members belong to one thread at a time.
 */
#pragma once

#include "shell/Platform.hpp"
#include "shell/WebView.hpp"
#include "shell/Window.hpp"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::test {

class FakeWebView final : public shell::WebView {
  public:
    using WebView::WebView;
    std::vector<std::string> scripts;
    std::string page_url = "io.omberly.tavrix://localhost/";

  protected:
    void evaluate_script_impl(const std::string& script) override { scripts.push_back(script); }
    [[nodiscard]] std::string url_impl() const override { return page_url; }
};

// A platform without a display: posted tasks queue up until the test drains them.
class FakePlatform final : public shell::Platform {
  public:
    std::vector<std::string> opened;
    bool notifications = true;
    std::vector<std::pair<std::string, std::string>> posted;
    // The save dialog: what it was asked to show, and the path the user picks (none: cancel).
    // With `hold_save_dialog` the dialog stays open until the test answers `pending_save`.
    std::vector<shell::SaveDialogOptions> save_requests;
    std::optional<std::string> save_answer;
    bool hold_save_dialog = false;
    std::function<void(shell::Result<std::optional<std::string>>)> pending_save;

    // Tasks run in posting order on the calling thread. The queue is checked again after each one,
    // so a task posted by a running task is still run before this returns.
    void drain() {
        while (true) {
            std::function<void()> task;
            {
                // The lock ends before the task is called: a task may post another, and post_impl
                // takes this same non-recursive mutex.
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

  protected:
    int run_impl(const shell::AppConfig& /*config*/,
                 shell::PlatformCallbacks /*callbacks*/) override {
        return 0;
    }
    void post_impl(std::function<void()> task) override {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void exit_impl(int /*code*/) override {}
    shell::Result<std::unique_ptr<shell::Window>>
    create_window_impl(const shell::AppConfig& /*config*/, const shell::WindowConfig& /*window*/,
                       shell::WebViewHost& /*host*/) override {
        return shell::fail("no windows here");
    }
    void open_uri_impl(const std::string& uri,
                       std::function<void(shell::Result<void>)> done) override {
        opened.push_back(uri);
        // The callback runs before the request returns, so a caller must be ready for it by then.
        done({});
    }
    void reveal_item_impl(const std::string& /*path*/,
                          std::function<void(shell::Result<void>)> done) override {
        done({});
    }
    shell::Result<std::unique_ptr<shell::Tray>>
    create_tray_impl(const shell::TrayConfig& /*config*/) override {
        return shell::fail("no tray here");
    }
    void notifications_available_impl(std::function<void(bool)> done) override {
        done(notifications);
    }
    void notify_impl(const std::string& title, const std::string& body) override {
        posted.emplace_back(title, body);
    }
    void choose_save_path_impl(
        const shell::SaveDialogOptions& options,
        std::function<void(shell::Result<std::optional<std::string>>)> done) override {
        save_requests.push_back(options);
        if (hold_save_dialog) {
            // One callback is kept, so a second held request replaces the first. Answer each
            // before the next is made.
            pending_save = std::move(done);
            return;
        }
        // An empty save_answer is passed on as a result without a path, which keeps a cancel apart
        // from a failure.
        done(save_answer);
    }
    [[nodiscard]] std::vector<shell::Monitor> monitors_impl() const override { return {}; }
    [[nodiscard]] std::optional<shell::Position> cursor_position_impl() const override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<std::string>
    user_directory_impl(shell::UserDirectory /*kind*/, const std::string& id) const override {
        return "/home/user/.local/share/" + id;
    }

  private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace tavrix::test
