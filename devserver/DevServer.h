#pragma once
// The development server: a peer that speaks the protocol on loopback (127.0.0.1 only),
// answers from its service model, can be given faults per operation code and records the
// requests it received, decrypted (the newest ones, up to a bound). It runs inside a test
// process as well as behind the tolvex-devserver program.
//
//   DevServer server;                                    // key: deployment settings
//   server.Model().AddAccount(account);                   // or LoadServiceModel(...)
//   server.Start();                                       // a free loopback port
//   g_pSrvEnv->m_nServerPort = server.Port();
//   server.AddFault("0202", FaultPlan::CloseWithoutReply().Times(2));
//   ... exchanges ...
//   server.WaitForRequests(3, std::chrono::seconds(5));
//   server.Requests()[0].text == "0201&0000&demo&secret&";
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevCipher.h"
#include "devserver/FaultPlan.h"
#include "devserver/RequestHandler.h"
#include "devserver/ServiceModel.h"
#include "devserver/WorkerPool.h"

// What the server holds at most; it serves any number of clients within these.
struct DevServerLimits {
    size_t workers = 32;  // connections served at once; more wait until a worker is free
    size_t kept = 256;    // newest request records and log lines kept for inspection
};

class DevServer {
public:
    // The key shared with the client: TOLVEX_CIPHER_KEY from the environment when it holds
    // 16 characters, otherwise the build's default.
    static std::string DefaultKey();

    explicit DevServer(const std::string& key = DefaultKey(), DevServerLimits limits = {});
    ~DevServer();  // stops the server
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) and starts the workers. False with
    // `error` filled when the port cannot be bound or no thread can be started.
    bool Start(uint16_t port = 0, std::string* error = nullptr);
    // Closes the listener and every open connection, and waits for their threads.
    void Stop();
    uint16_t Port() const { return m_port; }

    ServiceModel& Model() { return m_model; }

    // Faults for one operation code are used in the order they were added; each serves
    // `times` requests (or all of them while `times` is -1).
    void AddFault(const std::string& code, const FaultPlan& plan);
    void ClearFaults();

    // The newest requests (at most `kept` of the limits), oldest first.
    std::vector<DevRequestRecord> Requests() const;
    // Requests of one operation code (four digits) counted since the start or the last
    // ClearRequests, those no longer kept included, so an index into them stays valid as records
    // drop out.
    size_t RequestCount(const std::string& code) const;
    // The `index`-th of them, from 0; none when it has not arrived or is no longer kept.
    std::optional<DevRequestRecord> RequestOfCode(const std::string& code, size_t index) const;
    void ClearRequests();
    // True once at least `count` requests were received and answered (or held) since the
    // start or the last ClearRequests, counting those no longer kept.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // The server's newest log lines (refusals, logins), at most `kept`. Control characters
    // that a client sent appear escaped ("\x0a"), so no request can forge a line. An
    // optional sink sees each line as it happens.
    std::vector<std::string> LogLines() const;
    // One line of the log (cut, control characters escaped): to standard error and the
    // kept lines.
    void Log(const std::string& line);
    void SetLogSink(std::function<void(const std::string&)> sink);

private:
    void AcceptLoop();
    // Serves one connection and closes it.
    void Serve(int socket);
    void ServeRequest(int socket);
    bool ReadRequest(int socket, std::string& raw);
    FaultPlan TakeFault(const std::string& code);
    // Waits up to `milliSec`; false when the server is stopping.
    bool Pause(int milliSec);
    void HoldOpen(int socket);
    // Keeps a request as it arrives; its serial number among all received.
    size_t Record(const DevRequestRecord& record);
    // The reply of the request of that serial number, when it is still kept.
    void KeepReply(size_t serial, const std::string& reply);

    const DevServerLimits m_limits;
    ServiceModel m_model;
    DevCipher m_cipher;
    RequestHandler m_handler;

    int m_listen = -1;
    int m_wake = -1;  // eventfd, readable once the server stops
    uint16_t m_port = 0;
    WorkerPool m_pool;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recordsChanged;
    std::map<std::string, std::deque<FaultPlan>> m_faults;
    std::deque<DevRequestRecord> m_records;  // the newest m_limits.kept
    size_t m_recorded = 0;                   // since the start or ClearRequests
    size_t m_arrived = 0;  // since the start: the serial number of the next request
    std::map<std::string, size_t> m_recordedByCode;  // the same, per operation code
    std::deque<std::string> m_log;                   // the newest m_limits.kept
    std::function<void(const std::string&)> m_logSink;
};
