#include "ZuvController.h"

#include "Log.h"
#include "Produto.h"
#include "Terminal.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>
#include <QThread>

#include <cstring>

namespace {

constexpr int maxEventsPerKind = 32;
// Disconnects cost no network time, so a tick takes all of them; the library queues at most
// one per slot.
constexpr int maxDisconnectsPerTick = 512;
constexpr int maxPoolThreads = 50;
constexpr int textBufferSize = 256;
constexpr int answerBufferSize = 512;
// How long a disconnect is remembered for a connect task of the same connection still running.
constexpr qint64 leftConnectionMemoryMs = 60 * 1000;

// A text as the library takes it: Latin-1, NUL-terminated, cut to 255 bytes.
struct TextBuffer
{
    explicit TextBuffer(const QString& text)
    {
        const QByteArray bytes = text.toLatin1();
        const int length = qMin(bytes.size(), textBufferSize - 1);
        std::memcpy(data, bytes.constData(), size_t(length));
        data[length] = '\0';
    }
    char data[textBufferSize];
};

// A text as the library gives it back: Latin-1 up to the first NUL.
QString fromLibrary(const char* buffer, int size)
{
    return QString::fromLatin1(buffer, int(qstrnlen(buffer, uint(size))));
}

Log* logger()
{
    return Log::instance();
}

// The library's calls that read one text from a terminal (version, MAC, configuration...).
using TextQueryFn = int (*)(const char* ipText, int port, char* out);

bool queryText(TextQueryFn query, const QString& ip, uint port, QString& text)
{
    if (!query)
        return false;
    const TextBuffer ipText(ip);
    char answer[answerBufferSize] = {};
    if (!query(ipText.data, int(port), answer))
        return false;
    text = fromLibrary(answer, answerBufferSize);
    return true;
}

// The library's form of a terminal's address; false, logged, when it lacks Inet_Addr.
bool addressOf(const TerminalLinkApi& api, const QString& ip, uint port, TerminalAddress& address)
{
    if (!api.Inet_Addr) {
        logger()->error(QStringLiteral("Pointer to function Inet_Addr invalid -> zuvLorvo.dll"));
        return false;
    }
    address.ip = api.Inet_Addr(ip.toLatin1().constData());
    address.port = quint16(port);
    return true;
}

// Only a real host address names a terminal; a library event for a connection that ended
// before it was taken may carry none (0.0.0.0, 255.255.255.255).
bool isTerminalAddress(const QString& ip)
{
    const QHostAddress address(ip);
    return address.protocol() == QAbstractSocket::IPv4Protocol &&
           address != QHostAddress(QHostAddress::AnyIPv4) &&
           address != QHostAddress(QHostAddress::Broadcast);
}

QString connectionKey(const QString& ip, uint port)
{
    return ip + QLatin1Char(':') + QString::number(port);
}

} // namespace

struct ZuvController::OwnerJob
{
    std::function<void()> work;
    bool done = false;
};

ZuvController::ZuvController(QObject* parent) : ZuvController(TerminalLinkApi::instance(), parent)
{
}

ZuvController::ZuvController(const TerminalLinkApi& api, QObject* parent)
    : QObject(parent), dbController(nullptr, false), api(api)
{
    // The change signals carry the record, also through queued connections.
    qRegisterMetaType<Terminal*>("Terminal*");
    timer.setInterval(1000);
    timer.setSingleShot(false);
    // A coarse timer may stretch a tick by 5 %, and a terminal scanning once a second would
    // then have its earlier code replaced in the library before the tick takes it.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ZuvController::process);
    pool.setMaxThreadCount(maxPoolThreads);
}

ZuvController::~ZuvController()
{
    if (api.bTerminate) {
        logger()->info(QStringLiteral("Entrando bTerminate..."));
        api.bTerminate();
        logger()->info(QStringLiteral("Saindo bTerminate..."));
    }
    timer.stop();
    // Connect tasks not yet started are dropped; those running hand their last steps to
    // this thread: serve them here, since the event loop no longer does.
    stopping = true;
    pool.clear();
    while (!pool.waitForDone(20))
        runOwnerJobs();
    runOwnerJobs();
    // Rows still queued get one short try; whatever the catalogue's lock, the exit is quick.
    writer.finish();
}

QList<Terminal*> ZuvController::terminalList()
{
    // The list changes only on the controller's thread, so there no lock is needed (and
    // none may be taken: handleDisconnect emits while holding it).
    if (QThread::currentThread() == thread())
        return terminais;
    QMutexLocker locker(&mutex);
    return terminais;
}

void ZuvController::waitForStores()
{
    writer.waitForStores();
}

int ZuvController::pendingStores()
{
    return writer.pendingCount();
}

void ZuvController::setConnectWait(int milliseconds)
{
    connectWait = milliseconds;
}

bool ZuvController::init(WId handle)
{
    if (!api.bInitialize)
        return false;
    const QList<Terminal*> stored = dbController.getTerminais();
    {
        QMutexLocker locker(&mutex);
        terminais = stored;
    }
    markAllDisconnected();
    return initLibrary(handle);
}

bool ZuvController::initLibrary(WId handle)
{
    if (!api.bInitialize)
        return false;
    const int ok = api.bInitialize(reinterpret_cast<void*>(handle));
    if (ok && api.vGetMsgWinReceiveDataZR) {
        int message = 0;
        api.vGetMsgWinReceiveDataZR(&message);
    }
    return ok != 0;
}

void ZuvController::start()
{
    timer.start();
}

void ZuvController::quit()
{
    logger()->info(QStringLiteral("Finalizando servidor ZUV..."));
    // No more events are taken, and queued connects need not run before the exit.
    timer.stop();
    stopping = true;
    pool.clear();
    if (api.bTerminate)
        api.bTerminate();
}

void ZuvController::terminalRemovidoPeloUsuario(QString ip)
{
    {
        QMutexLocker locker(&mutex);
        Terminal* terminal = findByIp(ip);
        if (!terminal)
            return;
        terminais.removeOne(terminal);
    }
    emit terminaisChanged();
}

void ZuvController::markAllDisconnected()
{
    for (Terminal* terminal : terminalList()) {
        terminal->desconectado = true;
        emit terminalDesconectado(terminal);
    }
    emit terminaisChanged();
}

void ZuvController::process()
{
    if (!api.Inet_NtoA)
        return;
    TerminalAddress address{};
    char ipText[textBufferSize] = {};
    auto dotted = [&] {
        api.Inet_NtoA(address.ip, ipText);
        return fromLibrary(ipText, textBufferSize);
    };

    forgetOldDisconnects();
    for (int i = 0; i < maxDisconnectsPerTick && api.bDisconnect && api.bDisconnect(&address);
         ++i) {
        qDebug() << "disconnectou";
        handleDisconnect(dotted(), address.port);
    }
    for (int i = 0; i < maxEventsPerKind && api.bConnect && api.bConnect(&address); ++i) {
        const QString ip = dotted();
        const uint port = address.port;
        if (!isTerminalAddress(ip)) {
            qDebug() << "conexao sem endereco de terminal:" << ip << port;
            continue;
        }
        // The library reports no connect of a connection that has ended, and the end of an
        // older connection from this address and port before this connect: only disconnects
        // taken from now on can be this connection's.
        startConnect(ip, port, eventCount);
    }
    takeBarcodes();
}

void ZuvController::forgetOldDisconnects()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = recentlyLeft.begin(); it != recentlyLeft.end();) {
        if (now - it->atMs > leftConnectionMemoryMs)
            it = recentlyLeft.erase(it);
        else
            ++it;
    }
}

void ZuvController::startConnect(const QString& ip, uint port, quint64 since)
{
    pool.start([this, ip, port, since] {
        if (!stopping)
            handleConnect(ip, port, since);
    });
}

bool ZuvController::takeFromLibrary(Barcode& barcode)
{
    TerminalAddress address{};
    char ipText[textBufferSize] = {};
    char code[textBufferSize] = {};
    if (!api.bReceiveBarcode || !api.bReceiveBarcode(&address, code))
        return false;
    api.Inet_NtoA(address.ip, ipText);
    barcode = {fromLibrary(ipText, textBufferSize), address.port, fromLibrary(code, textBufferSize)};
    return true;
}

// A newer code of a connection takes the place (and the turn) of its older one.
void ZuvController::keepNewest(const Barcode& barcode)
{
    const QString key = connectionKey(barcode.ip, barcode.port);
    const auto waiting = waitingCodes.find(key);
    if (waiting == waitingCodes.end()) {
        waitingCodes.insert(key, barcode);
        turns.append(key);
        return;
    }
    qDebug() << "codigo descartado, o terminal enviou outro:" << barcode.ip << barcode.port
             << waiting->code << "->" << barcode.code;
    waiting->code = barcode.code;
}

// Everything the library holds: it keeps one code a connection, so this is bounded by its
// slots (a terminal sending faster than this loop runs only replaces its own code).
void ZuvController::collectWaiting()
{
    constexpr int maxTakes = 2 * 512;
    Barcode barcode;
    for (int i = 0; i < maxTakes && takeFromLibrary(barcode); ++i)
        keepNewest(barcode);
}

bool ZuvController::isParked(const QString& ip)
{
    if (!connectingForCode.contains(ip))
        return false;
    QMutexLocker locker(&mutex);
    const Terminal* terminal = findByIp(ip);
    return !terminal || terminal->desconectado;
}

// The first waiting code in turn order whose connection this tick has served fewer than
// maxPerTick times, and whose terminal is not still being connected for it.
bool ZuvController::nextInTurn(const QHash<QString, int>& served, int maxPerTick, Barcode& barcode)
{
    for (auto key = turns.begin(); key != turns.end(); ++key) {
        if (served.value(*key) >= maxPerTick)
            continue;
        const Barcode waiting = waitingCodes.value(*key);
        if (isParked(waiting.ip))
            continue;
        barcode = waiting;
        waitingCodes.remove(*key);
        turns.erase(key);
        return true;
    }
    return false;
}

void ZuvController::takeBarcodes()
{
    // While nothing waits, each code is answered the moment it is taken. Once codes wait, the
    // library is emptied before each answer so that every answer is for the newest code
    // of its terminal, and the codes are served in turn. A terminal is served once a tick
    // while others wait, and a second time only when the tick has room left.
    QHash<QString, int> served;
    int maxPerTick = 1;
    int answered = 0;
    while (answered < maxEventsPerKind) {
        Barcode barcode;
        if (turns.isEmpty()) {
            if (!takeFromLibrary(barcode))
                break;
            if (served.contains(connectionKey(barcode.ip, barcode.port))) {
                keepNewest(barcode);
                continue;
            }
        } else {
            collectWaiting();
            if (!nextInTurn(served, maxPerTick, barcode)) {
                if (maxPerTick == 2)
                    break;
                maxPerTick = 2;
                continue;
            }
        }
        ++served[connectionKey(barcode.ip, barcode.port)];
        ++answered;
        handleBarcode(barcode.ip, barcode.port, barcode.code);
    }
    // A full tick: the codes left in the library take their turns after the waiting ones,
    // or the lowest slots would be served every tick and the others never.
    if (answered == maxEventsPerKind)
        collectWaiting();
}

Terminal* ZuvController::findByIp(const QString& ip)
{
    for (Terminal* terminal : qAsConst(terminais)) {
        if (terminal->ip == ip)
            return terminal;
    }
    return nullptr;
}

Terminal* ZuvController::findPending(const QString& ip)
{
    for (Terminal* terminal : qAsConst(pendentes)) {
        if (terminal->ip == ip)
            return terminal;
    }
    return nullptr;
}

void ZuvController::handleDisconnect(QString ip, uint port)
{
    qDebug() << "TERMINAL DESCONECTADO: " << ip << port;
    logger()->info(QStringLiteral("Terminal desconectado: %1:%2").arg(ip).arg(port));
    ++eventCount;
    recentlyLeft.insert(connectionKey(ip, port), {eventCount, QDateTime::currentMSecsSinceEpoch()});
    QMutexLocker locker(&mutex);
    Terminal* terminal = findByIp(ip);
    if (!terminal) {
        // Still being connected: its connect task lists it as disconnected.
        if (Terminal* pending = findPending(ip)) {
            pending->desconectado = true;
            pending->ultima_desconexao = QDateTime::currentDateTime();
        }
        return;
    }
    terminal->desconectado = true;
    terminal->ultima_desconexao = QDateTime::currentDateTime();
    store(terminal, false);
    emittingUnderLock = true;
    emit terminalDesconectado(terminal);
    emit terminaisChanged();
    emittingUnderLock = false;
}

Terminal* ZuvController::handleConnect(QString ip, uint port, quint64 since)
{
    qDebug() << "TERMINAL CONECTADO: " << ip << port;
    logger()->info(QStringLiteral("Terminal conectado: %1:%2").arg(ip).arg(port));
    const QString mac = getMac(ip, port);
    QString version;
    bool read = queryText(api.GetZuvVersion, ip, port, version);
    if (mac.isNull() && !read) {
        // The library holds no connection for this address any more: nothing to record.
        qDebug() << "conexao ja encerrada:" << ip << port;
        return nullptr;
    }
    Terminal* terminal = nullptr;
    runOnOwnerThread([&] { terminal = findOrCreate(ip, port, mac); });
    read = waitForVersion(ip, port, read, version);
    logger()->info(QStringLiteral("Solicitada versao do terminal %1").arg(ip));
    version = probeVersion(ip, port, versionRead(read, version));
    // Neither read: the connection ended meanwhile.
    const bool gone = mac.isNull() && version.isNull();
    runOnOwnerThread([&] { finishConnect(terminal, version, gone || leftSince(ip, port, since)); });
    return terminal;
}

// The library's copy of the version is empty until the terminal's answer is in: it is read
// again until then, for at most the connect wait, and not at all once the connection is gone.
bool ZuvController::waitForVersion(const QString& ip, uint port, bool read, QString& version)
{
    constexpr ulong stepMs = 20;
    QElapsedTimer waited;
    waited.start();
    while (read && version.isEmpty() && waited.elapsed() < connectWait.load()) {
        QThread::msleep(stepMs);
        read = queryText(api.GetZuvVersion, ip, port, version);
    }
    return read;
}

QString ZuvController::versionRead(bool read, const QString& version)
{
    if (read) {
        logger()->info(QStringLiteral("Leitura de versao bem sucedida"));
        return version;
    }
    logger()->error(QStringLiteral("Falha na leitura de versao"));
    return QString();
}

Terminal* ZuvController::findOrCreate(const QString& ip, uint port, const QString& mac)
{
    QMutexLocker locker(&mutex);
    auto matches = [&](const Terminal* t) { return mac.isEmpty() ? t->ip == ip : t->mac == mac; };
    Terminal* terminal = nullptr;
    for (Terminal* t : terminais + pendentes) {
        if (matches(t)) {
            terminal = t;
            break;
        }
    }
    if (!terminal) {
        terminal = new Terminal(this);
        terminal->desconectado = true;
        pendentes.append(terminal);
    }
    terminal->ip = ip;
    terminal->port = QString::number(port);
    terminal->mac = mac.isEmpty() ? Terminal::unreadMac() : mac;
    return terminal;
}

QString ZuvController::probeVersion(const QString& ip, uint port, QString version)
{
    if (!version.contains(QLatin1String("4700")))
        return version;
    QString answer;
    if (!queryText(api.TestZuv4700NewVersion, ip, port, answer) ||
        !answer.contains(QLatin1String("config2")))
        return version;
    version.replace(QLatin1String("4700"), QLatin1String("4701"));
    if (api.SetZuvVersion) {
        const TextBuffer ipText(ip);
        const TextBuffer versionText(version);
        if (api.SetZuvVersion(ipText.data, int(port), versionText.data))
            qDebug() << "Trocou a versão";
    }
    return version;
}

bool ZuvController::leftSince(const QString& ip, uint port, quint64 since) const
{
    const auto left = recentlyLeft.constFind(connectionKey(ip, port));
    return left != recentlyLeft.constEnd() && left->number > since;
}

// left: the connection ended while it was being connected; the record stays disconnected.
void ZuvController::finishConnect(Terminal* terminal, const QString& version, bool left)
{
    qDebug() << version;
    QString plain = version;
    plain.remove(QLatin1Char('#'));
    const QStringList parts = plain.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        terminal->versao = parts.at(0);
        terminal->versao_firmware = parts.at(1);
    }
    if (!left) {
        terminal->desconectado = false;
        terminal->ultima_conexao = QDateTime::currentDateTime();
    } else if (!terminal->ultima_desconexao.isValid()) {
        terminal->ultima_desconexao = QDateTime::currentDateTime();
    }

    bool isNew = false;
    {
        QMutexLocker locker(&mutex);
        isNew = pendentes.removeOne(terminal);
        if (isNew)
            terminais.append(terminal);
    }
    store(terminal, isNew);
    if (left)
        emit terminalDesconectado(terminal);
    else
        emit terminalConectado(terminal);
    emit terminaisChanged();
}

// Off this thread: a write waits for the catalogue's lock (another program or an import may
// hold it for seconds) while lookups do not, so answers go on meanwhile.
void ZuvController::store(const Terminal* terminal, bool isNew)
{
    writer.store(terminal, isNew);
}

void ZuvController::handleBarcode(QString ip, uint port, QString code)
{
    logger()->info(QStringLiteral("Leitura de codigo de barras do terminal %1:%2: %3")
                       .arg(ip)
                       .arg(port)
                       .arg(code));
    if (!isTerminalAddress(ip))
        return;
    Terminal* terminal = nullptr;
    {
        QMutexLocker locker(&mutex);
        terminal = findByIp(ip);
    }
    if (!terminal || terminal->desconectado) {
        connectThenAnswer({ip, port, code});
        return;
    }
    answerBarcode(terminal, ip, port, code);
}

void ZuvController::connectThenAnswer(const Barcode& barcode)
{
    // The tick goes on; the terminal's newest code is answered once its connect is done.
    keepNewest(barcode);
    if (connectingForCode.contains(barcode.ip))
        return;
    connectingForCode.insert(barcode.ip);
    const QString ip = barcode.ip;
    const uint port = barcode.port;
    const quint64 since = eventCount;
    // Ahead of the connects queued in the pool: a shopper waits for this one.
    pool.start(
        [this, ip, port, since] {
            Terminal* terminal = stopping ? nullptr : handleConnect(ip, port, since);
            QMetaObject::invokeMethod(
                this, [this, ip, terminal] { answerWaiting(ip, terminal); },
                Qt::QueuedConnection);
        },
        1);
}

void ZuvController::answerWaiting(const QString& ip, Terminal* terminal)
{
    connectingForCode.remove(ip);
    // Taken out first: answering emits, and a receiver may run a tick meanwhile.
    QList<Barcode> parked;
    for (auto key = turns.begin(); key != turns.end();) {
        if (waitingCodes.value(*key).ip != ip) {
            ++key;
            continue;
        }
        parked.append(waitingCodes.take(*key));
        key = turns.erase(key);
    }
    for (const Barcode& barcode : qAsConst(parked)) {
        if (terminal)
            answerBarcode(terminal, barcode.ip, barcode.port, barcode.code);
        else
            qDebug() << "codigo descartado, a conexao terminou:" << barcode.ip << barcode.port
                     << barcode.code;
    }
}

void ZuvController::answerBarcode(Terminal* terminal, const QString& ip, uint port,
                                  const QString& code)
{
    bool lookupFailed = false;
    Produto* produto = dbController.findProduct(code, &lookupFailed);
    const QStringList lines = dbController.getDisplayText(produto);

    terminal->ultimo_codigo_consultado = code;
    terminal->ultima_consulta = QDateTime::currentDateTime();
    store(terminal, false);
    emit terminaisChanged();

    if (lookupFailed) {
        // The product may well exist: "not found" would be a wrong answer. The terminal gets
        // none and shows its own no-answer state; a new scan asks again.
        logger()->error(
            QStringLiteral("Falha na consulta do codigo %1, nada enviado ao terminal %2")
                .arg(code, ip));
        return;
    }
    if (produto) {
        logger()->info(QStringLiteral("DADOS A SEREM ENVIADOS: "));
        logger()->info(QStringLiteral("QUANT. ITENS: %1").arg(lines.size()));
        for (int i = 0; i < 4; ++i)
            logger()->info(QStringLiteral("LINHA%1: %2").arg(i + 1).arg(lines.value(i)));
        if (!sendPrice(ip, port, lines.value(0), lines.value(1), lines.value(2), lines.value(3)))
            logger()->error(QStringLiteral("Erro no envio de dados para o terminal %1").arg(ip));
        produto->deleteLater();
        return;
    }
    logger()->info(QStringLiteral("%1 - Codigo nao encontrado").arg(code));
    if (code.contains(QLatin1Char('#'))) {
        logger()->error(QStringLiteral("Erro: '#' encontrado"));
        return;
    }
    if (!sendNotFound(ip, port))
        logger()->error(QStringLiteral("Erro no envio de dados para o terminal %1").arg(ip));
}

void ZuvController::runOnOwnerThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    auto job = std::make_shared<OwnerJob>();
    job->work = work;
    QMutexLocker locker(&jobsMutex);
    jobs.append(job);
    QMetaObject::invokeMethod(
        this, [this] { runOwnerJobs(); }, Qt::QueuedConnection);
    while (!job->done)
        jobsDone.wait(&jobsMutex);
}

void ZuvController::runOwnerJobs()
{
    // A receiver that spins an event loop inside handleDisconnect's emissions must not run
    // jobs here: they take the list mutex that this thread already holds.
    if (emittingUnderLock) {
        QTimer::singleShot(10, this, [this] { runOwnerJobs(); });
        return;
    }
    QMutexLocker locker(&jobsMutex);
    while (!jobs.isEmpty()) {
        const std::shared_ptr<OwnerJob> job = jobs.takeFirst();
        locker.unlock();
        job->work();
        locker.relock();
        job->done = true;
        jobsDone.wakeAll();
    }
}

namespace {

// One field value of a configuration answer and where it sits in the body.
struct ConfigField
{
    QString value;
    int start;
};

// Splits a body of length-prefixed fields; false when a length character is out of range.
bool splitConfigFields(const QString& body, QList<ConfigField>& fields)
{
    int pos = 0;
    while (pos < body.size()) {
        const ushort length = body.at(pos).unicode();
        if (length < 0x30 || length > 0x7F)
            return false;
        const QString value = body.mid(pos + 1, length - 0x30);
        fields.append({value, pos + 1});
        pos += 1 + value.size();
    }
    return true;
}

// The answer as the debug trace shows it. Only a newer-form answer of exactly 19 fields is
// known to hold the Wi-Fi password in its last field, which is masked; any other answer may
// hold it anywhere, so only its form and length are shown.
QString configTrace(const QString& answer)
{
    constexpr int fieldCount = 19;
    const QString marker = QStringLiteral("#config2");
    QString body = answer;
    body.remove(marker);
    QList<ConfigField> fields;
    const bool known =
        answer.contains(marker) && splitConfigFields(body, fields) && fields.size() == fieldCount;
    if (!known) {
        QString form;
        if (answer.contains(marker))
            form = marker + QLatin1Char(' ');
        else if (answer.contains(QLatin1String("#config")))
            form = QStringLiteral("#config ");
        return form + QStringLiteral("(%1 caracteres)").arg(answer.size());
    }
    const ConfigField& password = fields.last();
    body.replace(password.start, password.value.size(),
                 QString(password.value.size(), QLatin1Char('*')));
    return marker + body;
}

} // namespace

bool ZuvController::sendPrice(QString ip, uint port, QString line1, QString line2, QString line3,
                              QString line4)
{
    logger()->info(QStringLiteral("Enviando dados para ZUV %1:%2").arg(ip).arg(port));
    for (const QString& line : {line1, line2, line3, line4})
        logger()->info(line);
    TerminalAddress address{};
    if (!addressOf(api, ip, port, address))
        return false;

    const QString version = getVersion(ip, port);
    logger()->info(QStringLiteral("Versao do ZUV: %1").arg(version));
    // The library may shorten the lines in these buffers.
    TextBuffer first(line1), second(line2), third(line3), fourth(line4);
    int sent = 0;
    if (version.contains(QLatin1String("4700"))) {
        if (api.bSendProdPriceZR40K)
            sent = api.bSendProdPriceZR40K(&address, first.data, second.data);
    } else if (api.bSendPriceNew) {
        sent = api.bSendPriceNew(&address, first.data, second.data, third.data, fourth.data);
    }
    logger()->info(QStringLiteral("Envio de dados: %1").arg(sent ? 1 : 0));
    return sent != 0;
}

bool ZuvController::sendNotFound(QString ip, uint port)
{
    TerminalAddress address{};
    if (!addressOf(api, ip, port, address))
        return false;
    if (!api.bSendProdNotFound) {
        logger()->error(
            QStringLiteral("Pointer to function bSendProdNotFound invalid -> zuvLorvo.dll"));
        return false;
    }
    return api.bSendProdNotFound(&address) != 0;
}

QString ZuvController::getVersion(QString ip, uint port)
{
    logger()->info(QStringLiteral("Solicitada versao do terminal %1").arg(ip));
    QString version;
    return versionRead(queryText(api.GetZuvVersion, ip, port, version), version);
}

QString ZuvController::getMac(QString ip, uint port)
{
    logger()->info(QStringLiteral("Solicitado MAC do terminal %1").arg(ip));
    QString mac;
    if (queryText(api.GetMacAddress, ip, port, mac)) {
        logger()->info(QStringLiteral("Leitura de MAC bem sucedida"));
        return mac;
    }
    logger()->error(QStringLiteral("Falha na leitura de MAC"));
    return QString();
}

QString ZuvController::readConfiguration(QString ip, uint port)
{
    logger()->info(QStringLiteral("Solicitada configuracao do terminal %1").arg(ip));
    QString answer;
    bool ok = false;
    if (api.GetConfiguration) {
        logger()->info(QStringLiteral("Entrando GetConfiguration..."));
        ok = queryText(api.GetConfiguration, ip, port, answer);
        logger()->info(QStringLiteral("Saindo GetConfiguration..."));
    }
    if (!ok) {
        logger()->error(QStringLiteral("Falha na leitura de configuracao"));
        return QString(QLatin1String(""));
    }
    logger()->info(QStringLiteral("Leitura de configuracao bem sucedida"));
    return answer;
}

QStringList ZuvController::getConfig(QString ip, uint port)
{
    const QString answer = readConfiguration(ip, port);
    const bool newer = answer.contains(QLatin1String("#config2"));
    const bool older = !newer && answer.contains(QLatin1String("#config"));
    QString body = answer;
    body.remove(newer ? QLatin1String("#config2") : QLatin1String("#config"));

    QList<ConfigField> fields;
    const bool usable = (newer || older) && splitConfigFields(body, fields);

    qDebug().noquote() << "ZuvController::getConfig: " + configTrace(answer);

    if (!usable)
        return {};
    QStringList values;
    for (const ConfigField& field : qAsConst(fields))
        values.append(field.value);
    if (older && !values.isEmpty())
        values.last() = body.right(1);
    return values;
}

bool ZuvController::pushTo(const QString& ip, int port, const QString& terminalIp,
                           const QStringList& configs)
{
    if (!api.SendConfigurationNew || configs.size() < 19)
        return false;
    QList<QByteArray> t;
    for (const QString& entry : configs.mid(0, 19))
        t.append(entry.toLatin1());
    const QByteArray address = ip.toLatin1();
    const QByteArray terminal = terminalIp.toLatin1();
    const bool quiet = configs.at(14) == QLatin1String("1");
    const bool wifi = configs.at(15) == QLatin1String("1");
    return api.SendConfigurationNew(
               address.constData(), port, terminal.constData(), t[0].constData(), t[2].constData(),
               t[3].constData(), t[4].constData(), t[5].constData(), t[6].constData(),
               t[7].constData(), t[8].constData(), t[9].constData(), t[10].constData(),
               t[11].constData(), t[12].constData(), t[13].constData(), quiet, wifi,
               t[16].constData(), t[17].constData(), t[18].constData()) != 0;
}

bool ZuvController::pushConfiguration(QString ip, uint port, QStringList configs)
{
    if (configs.size() < 19)
        return false;
    return pushTo(ip, int(port), configs.at(1), configs);
}

bool ZuvController::pushConfigurationToAll(QStringList configs)
{
    if (configs.size() < 19)
        return false;
    QList<Terminal*> copy;
    {
        QMutexLocker locker(&mutex);
        copy = terminais;
    }
    bool allPushed = true;
    for (int i = 0; i < copy.size(); ++i) {
        const Terminal* terminal = copy.at(i);
        if (!pushTo(terminal->ip, terminal->port.toInt(), QStringLiteral("0.0.0.0"), configs)) {
            logger()->info(QStringLiteral("Configuração do ZUV %1 ocorreu problema").arg(i));
            allPushed = false;
        }
    }
    return allPushed;
}

void ZuvController::sendConfig(QString ip, uint port, QStringList configs)
{
    logger()->info(QStringLiteral("Enviando configuracoes para o terminal %1").arg(ip));
    if (pushConfiguration(ip, port, configs))
        logger()->info(QStringLiteral("Envio de configuracoes OK"));
    else
        logger()->error(QStringLiteral("Erro no envio de configuracao"));
}

void ZuvController::sendConfig(QStringList configs)
{
    logger()->info(QStringLiteral("Enviando configuracoes para todos terminais"));
    if (pushConfigurationToAll(configs))
        logger()->info(QStringLiteral("Envio de configuracoes OK"));
    else
        logger()->error(QStringLiteral("Erro no envio de configuracao para todos zuvs"));
}
