#pragma once
// The development server: a peer that speaks the protocol on loopback (127.0.0.1 only),
// answers from its service model, can be scripted per operation code and records the
// requests it received, decrypted (the newest ones, up to a bound). It runs inside a test
// process as well as behind the tolvex-devserver program.
//
//   CDevServer server;                                    // key: deployment settings
//   server.Model().AddAccount(account);                   // or LoadServiceModel(...)
//   server.Start();                                       // a free loopback port
//   g_pSrvEnv->m_nServerPort = server.Port();
//   server.Script("0202", CDevScript::CloseWithoutReply().Times(2));
//   ... exchanges ...
//   server.WaitForRequests(3, std::chrono::seconds(5));
//   server.Requests()[0].strText == "0201&0000&demo&secret&";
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
#include "devserver/DevScript.h"
#include "devserver/RequestHandler.h"
#include "devserver/ServiceModel.h"
#include "devserver/WorkerPool.h"

// What the server holds at most; it serves any number of clients within these.
struct CDevServerLimits {
    size_t nWorkers = 32;  // connections served at once; more wait until a worker is free
    size_t nKept = 256;    // newest request records and log lines kept for inspection
};

class CDevServer {
public:
    // The key shared with the client: TOLVEX_CIPHER_KEY from the environment when it holds
    // 16 characters, otherwise the build's default.
    static std::string DefaultKey();

    explicit CDevServer(const std::string& strKey = DefaultKey(), CDevServerLimits limits = {});
    ~CDevServer();  // stops the server
    CDevServer(const CDevServer&) = delete;
    CDevServer& operator=(const CDevServer&) = delete;

    // Listens on 127.0.0.1:nPort (0 picks a free port) and starts the workers. False with
    // pError filled when the port cannot be bound or no thread can be started.
    bool Start(uint16_t nPort = 0, std::string* pError = nullptr);
    // Closes the listener and every open connection, and waits for their threads.
    void Stop();
    uint16_t Port() const { return m_nPort; }

    CServiceModel& Model() { return m_model; }

    // Scripts for one operation code are used in the order they were added; each serves
    // nTimes requests (or all of them while nTimes is -1).
    void Script(const std::string& strCode, const CDevScript& script);
    void ClearScripts();

    // The newest requests (at most nKept), oldest first.
    std::vector<CDevRequestRecord> Requests() const;
    // Requests of one operation code (four digits) counted since the start or the last
    // ClearRequests, those no longer kept included, so an index into them stays valid as records
    // drop out.
    size_t RequestCount(const std::string& strCode) const;
    // The nIndex-th of them, from 0; none when it has not arrived or is no longer kept.
    std::optional<CDevRequestRecord> RequestOfCode(const std::string& strCode, size_t nIndex) const;
    void ClearRequests();
    // True once at least nCount requests were received and answered (or held) since the
    // start or the last ClearRequests, counting those no longer kept.
    bool WaitForRequests(size_t nCount, std::chrono::milliseconds timeout) const;

    // The server's newest log lines (refusals, logins), at most nKept. Control characters
    // that a client sent appear escaped ("\x0a"), so no request can forge a line. An
    // optional sink sees each line as it happens.
    std::vector<std::string> LogLines() const;
    // One line of the log (cut, control characters escaped): to standard error and the
    // kept lines.
    void Log(const std::string& strLine);
    void SetLogSink(std::function<void(const std::string&)> sink);

private:
    void AcceptLoop();
    // Serves one connection and closes it.
    void Serve(int nSocket);
    void ServeRequest(int nSocket);
    bool ReadRequest(int nSocket, std::string& strRaw);
    CDevScript TakeScript(const std::string& strCode);
    // Waits up to nMilliSec; false when the server is stopping.
    bool Pause(int nMilliSec);
    void HoldOpen(int nSocket);
    // Keeps a request as it arrives; its serial number among all received.
    size_t Record(const CDevRequestRecord& record);
    // The reply of the request of that serial number, when it is still kept.
    void KeepReply(size_t nSerial, const std::string& strReply);

    const CDevServerLimits m_limits;
    CServiceModel m_model;
    CDevCipher m_cipher;
    CRequestHandler m_handler;

    int m_nListen = -1;
    int m_nWake = -1;  // eventfd, readable once the server stops
    uint16_t m_nPort = 0;
    CWorkerPool m_pool;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvRecords;
    std::map<std::string, std::deque<CDevScript>> m_mapScripts;
    std::deque<CDevRequestRecord> m_records;  // the newest m_limits.nKept
    size_t m_nRecorded = 0;                   // since the start or ClearRequests
    size_t m_nArrived = 0;  // since the start: the serial number of the next request
    std::map<std::string, size_t> m_mapRecordedByCode;  // the same, per operation code
    std::deque<std::string> m_log;                      // the newest m_limits.nKept
    std::function<void(const std::string&)> m_logSink;
};
