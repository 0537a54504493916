// TLS in this file only: the server side of cpp-httplib with OpenSSL.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#include "testing/fake_https.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

#include "platform/process.h"

namespace lw::testing {

struct FakeHttpsServer::Impl {
  std::unique_ptr<httplib::SSLServer> srv;
  int port = 0;
  std::thread th;
  mutable std::mutex mu;  // guards answers and asked
  std::map<std::string, FakeAnswer> answers;
  std::vector<std::string> asked;
};

namespace {
bool openssl(const std::vector<std::string>& args, std::string& why) {
  ProcessSpec spec;
  spec.argv = {"openssl"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  auto r = runProcess(spec, std::chrono::seconds(30));
  if (r && r->ok()) return true;
  why = "openssl " + args[0] + ": " + (r ? r->err : r.error().message());
  return false;
}
}  // namespace

FakeHttpsServer::FakeHttpsServer(const std::string& host) : host_(host), impl_(std::make_unique<Impl>()) {
  const std::string d = dir_.path().string() + "/";
  writeFile(dir_ / "san.ext", "subjectAltName=DNS:" + host + "\n");
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca = {"req", "-x509"};
  ca.insert(ca.end(), ec.begin(), ec.end());
  ca.insert(ca.end(), {"-keyout", d + "ca.key", "-out", d + "ca.crt", "-subj", "/CN=Lumaweave test authority", "-days", "2"});
  std::vector<std::string> req = {"req"};
  req.insert(req.end(), ec.begin(), ec.end());
  req.insert(req.end(), {"-keyout", d + "srv.key", "-out", d + "srv.csr", "-subj", "/CN=" + host});
  if (!openssl(ca, why_) || !openssl(req, why_) ||
      !openssl({"x509", "-req", "-in", d + "srv.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key", "-CAcreateserial",
                "-out", d + "srv.crt", "-days", "2", "-extfile", d + "san.ext"},
               why_)) {
    return;
  }
  impl_->srv = std::make_unique<httplib::SSLServer>((d + "srv.crt").c_str(), (d + "srv.key").c_str());
  if (!impl_->srv->is_valid()) {
    why_ = "the TLS server could not load its certificate";
    return;
  }
  impl_->srv->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    FakeAnswer a{404, "not found", 0};
    {
      std::lock_guard g(impl_->mu);
      impl_->asked.push_back(req.path);
      if (auto it = impl_->answers.find(req.path); it != impl_->answers.end()) a = it->second;
    }
    res.status = a.status;
    res.set_content(a.body, "application/octet-stream");
  });
  impl_->port = impl_->srv->bind_to_any_port("127.0.0.1");
  impl_->th = std::thread([this] { impl_->srv->listen_after_bind(); });
  while (!impl_->srv->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpsServer::~FakeHttpsServer() {
  if (impl_->th.joinable()) {
    impl_->srv->stop();
    impl_->th.join();
  }
}

std::string FakeHttpsServer::connectTo() const { return host_ + ":443:127.0.0.1:" + std::to_string(impl_->port); }

void FakeHttpsServer::set(const std::string& path, FakeAnswer a) {
  std::lock_guard g(impl_->mu);
  impl_->answers[path] = std::move(a);
}

std::vector<std::string> FakeHttpsServer::paths() const {
  std::lock_guard g(impl_->mu);
  return impl_->asked;
}

}  // namespace lw::testing
