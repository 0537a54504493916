#include "testing/fake_http.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace lw::testing {

struct FakeHttpServer::Impl {
  httplib::Server srv;
  int port = 0;
  std::thread th;
  mutable std::mutex mu;
  std::deque<FakeAnswer> answers;
  std::vector<FakeRequest> reqs;

  void handle(const httplib::Request& req, httplib::Response& res) {
    FakeAnswer a{500, "no answer scripted", 0};
    {
      std::lock_guard g(mu);
      FakeRequest r{req.method, req.path, "", req.body, req.get_header_value("Content-Type"),
                    req.get_header_value("User-Agent")};
      // The raw query as sent: rebuild it from the target.
      if (const auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
      reqs.push_back(std::move(r));
      if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
      }
    }
    if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
    res.status = a.status;
    res.set_content(a.body, "application/json");
  }
};

FakeHttpServer::FakeHttpServer() : impl_(std::make_unique<Impl>()) {
  auto h = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->srv.Get(".*", h);
  impl_->srv.Post(".*", h);
  impl_->port = impl_->srv.bind_to_any_port("127.0.0.1");
  impl_->th = std::thread([this] { impl_->srv.listen_after_bind(); });
  while (!impl_->srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer() {
  impl_->srv.stop();
  impl_->th.join();
}

std::string FakeHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void FakeHttpServer::push(FakeAnswer a) {
  std::lock_guard g(impl_->mu);
  impl_->answers.push_back(std::move(a));
}

std::vector<FakeRequest> FakeHttpServer::requests() const {
  std::lock_guard g(impl_->mu);
  return impl_->reqs;
}

}  // namespace lw::testing
