// The module loaded with dlopen, as the host loads it: session globals,
// server identity exports, load/unload life cycle and resizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <dlfcn.h>

#include "ModuleServer.h"
#include "host/FormaProcesos.h"
#include "host/Session.h"
#include "module/CNmRpcon.h"

using namespace quelvo;

namespace {

// The shared library is opened once for the suite, and the tests call its exports through function
// pointers, then read the outcome from the session globals, from Application() and from the window
// behind the returned handle. A server factory registered before the library is opened supplies
// the data, with the rows built here as the company list. Before each test the session and the
// recorded errors are reset, and after it the module is unloaded, so no screen is carried from one
// test to the next.
TServerResult Companies() {
  TServerResult r;
  r.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0}, {"NOM_EMPR", TFieldType::ftString, 80}};
  r.rows = {{1, "INDUSTRIAS DEL VALLE S.A.S."}, {2, "SERVICIOS ANDINOS S.A."}};
  return r;
}

// The library handle and its typed entry points. Nothing calls dlclose, so the pointers stay valid
// until the test binary ends.
struct Module {
  void* handle = nullptr;
  TQOpLoadDll load = nullptr;
  TQOpLoadDllW loadW = nullptr;
  TQOpUnLoadDll unload = nullptr;
  TGetServerBstr guidNet = nullptr, nameNet = nullptr, publicT = nullptr;
  TGetServerW guidNetW = nullptr, nameNetW = nullptr, publicTW = nullptr;
  TCambiarAltura altura = nullptr;
  TCambiarTamano tamano = nullptr;
  TCambiarTamanoW tamanoW = nullptr;

  template <typename F>
  void Find(F& fn, const char* name) {
    // The cast is unchecked: the pointer type must match the exported signature, or the call
    // itself goes wrong. A missing symbol ends only Find, and Open goes on to the next name.
    fn = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(fn, nullptr) << name;
  }
  void Open() {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails with a
    // dlerror text instead of at its first call. RTLD_LOCAL keeps its symbols out of the global
    // scope, which leaves dlsym as the way to reach them.
    handle = dlopen(QUELVO_BINARY_DIR "/lib/CNmRpcon.opql", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    Find(load, "QOpLoadDll");
    Find(loadW, "QOpLoadDllW");
    Find(unload, "QOpUnLoadDll");
    Find(guidNet, "getServerGuidNet");
    Find(nameNet, "getServerNameNet");
    Find(publicT, "getServerPublicT");
    Find(guidNetW, "getServerGuidNetW");
    Find(nameNetW, "getServerNameNetW");
    Find(publicTW, "getServerPublicTW");
    Find(altura, "CambiarAltura");
    Find(tamano, "CambiarTamano");
    Find(tamanoW, "CambiarTamanoW");
  }
};

class ModuleTest : public ::testing::Test {
 protected:
  static Module m;
  static test::FakeServer* fake;
  static void SetUpTestSuite() {
    // Registered ahead of any load, so that a connection made by the module obtains the test
    // server. The result is stored under the provider name in capitals.
    SDCOMConnection::SetDefaultServerFactory([]() {
      auto server = std::make_unique<test::ModuleServer>();
      server->results.insert("DTSPTEMPORAL", Companies());
      // Taken before the move and without ownership: the pointer is good only while the connection
      // side keeps the server, and a further call of the factory would redirect it to the newer
      // one.
      fake = server.get();
      return std::unique_ptr<IAppServer>(std::move(server));
    });
    m.Open();
  }
  void SetUp() override {
    ResetSession();
    Application()->ClearErrors();
    // The empty display keeps messages from being presented during the run; they are still
    // recorded, which is what the tests read through LastErrorMessage.
    Application()->SetErrorDisplay([](const QString&) {});
  }
  void TearDown() override {
    // The pointer is null if the library could not be opened. Tests that have already unloaded
    // come through here too, so unload must accept having nothing to release.
    if (m.unload) m.unload();
  }
  uint32_t LoadW(const QString& hpv, const QString& version = "5.2.1;2022-12-20", const QString& empresa = "2") {
    // The utf16() pointers refer to buffers of the QString parameters, which live until the call
    // returns; the module has to copy whatever it keeps.
    return m.loadW(0, u"TCP", u"QUELVO", u"srvnomina", u"jperez", u"clave-secreta", reinterpret_cast<const char16_t*>(empresa.utf16()),
                   reinterpret_cast<const char16_t*>(hpv.utf16()), reinterpret_cast<const char16_t*>(version.utf16()));
  }
};
Module ModuleTest::m;
test::FakeServer* ModuleTest::fake = nullptr;

}  // namespace

TEST_F(ModuleTest, LoadWritesTheSessionAndReturnsTheScreen) {
  m.unload();  // before any load: nothing happens
  const uint32_t hwnd = LoadW("");
  ASSERT_NE(hwnd, 0u) << Application()->LastErrorMessage().toStdString();
  EXPECT_EQ(gStProtocolo, "TCP");
  EXPECT_EQ(gStAliasCnx, "QUELVO");
  EXPECT_EQ(gStParSrv, "srvnomina");
  EXPECT_EQ(gStParUsu, "jperez");
  EXPECT_EQ(gStParPas, "clave-secreta");
  EXPECT_EQ(gStParEmp, "2");
  EXPECT_EQ(gStVersionCliente, "5.2.1");
  EXPECT_EQ(gStFechaCliente, "2022-12-20");
  EXPECT_EQ(gStServerGUID, "{208E5EEC-C522-4FB0-871B-952CDE8BECA8}");
  EXPECT_EQ(gStServerName, "QNmRpcon.QNmRpconDmr");
  EXPECT_EQ(gStServerGUIDNet, "{03B69C6B-B21F-467E-9BF7-E9F4DD71432A}");
  EXPECT_EQ(gStServerNameNet, "QNmRpconBD.QNmRpcon");
  EXPECT_EQ(gStPublicKeyToken, "5c19f0b27e84da63");
  EXPECT_EQ(gStNombProg, "QNmRpcon");
  // The user code is the user name in capitals, while gStParUsu above keeps it as it was passed.
  EXPECT_EQ(gStCodiUsua, "JPEREZ");

  // The cast gives null both for an unknown handle and for a window of another class.
  auto* screen = qobject_cast<TFrmFormaProcesos*>(WindowFromHandle(hwnd));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->objectName(), "FrmNmRpcon");
  EXPECT_EQ(screen->NotasQuelvo->TituloForma(), "Reportes de Contratación");
  EXPECT_EQ(screen->DCOMCnction->ServerName(), "QNmRpcon.QNmRpconDmr");
  // The company selector holds the companies; the session's company is selected.
  EXPECT_EQ(screen->cmbEmpresa->count(), 2);
  EXPECT_EQ(screen->cmbEmpresa->currentText(), "2 - SERVICIOS ANDINOS S.A.");
  EXPECT_EQ(Application()->Tag(), 2);
  // Changing the index from code must act like a choice by the user: row 0 holds company 1, so
  // both the application tag and the session's company code move from 2 to 1.
  screen->cmbEmpresa->setCurrentIndex(0);
  EXPECT_EQ(Application()->Tag(), 1);
  EXPECT_EQ(gStCodiEmpr, "1");
  for (const char* name : {"QSDBQbe1", "BitBtnAcepta", "cmbEmpresa", "CdsTemporal", "CdsGnEmpre", "DCOMCnction",
                           "NotasQuelvo", "PnlBotones", "ScbProceso"})
    EXPECT_NE(screen->findChild<QObject*>(name), nullptr) << name;
  // Checked last, so it covers the load as well as the change of company.
  EXPECT_EQ(Application()->ErrorCount(), 0);
}

TEST_F(ModuleTest, VersionAndDateSplitAtTheFirstSemicolon) {
  struct Case {
    const char* arg;
    const char* version;
    const char* date;
  } cases[] = {{"5.2.1;2022-12-20", "5.2.1", "2022-12-20"}, {"a;b;c", "a", "b;c"}, {"5.2.1", "5.2.1", ""},
               {";", "", ""}, {"", "", ""}};
  // Loads follow one another without an unload between them, so each must overwrite both globals;
  // with no semicolon the date has to become empty, not keep the previous "b;c".
  for (const Case& c : cases) {
    ASSERT_NE(LoadW("", c.arg), 0u);
    EXPECT_EQ(gStVersionCliente, c.version) << c.arg;
    EXPECT_EQ(gStFechaCliente, c.date) << c.arg;
  }
}

TEST_F(ModuleTest, HostParameterStringIsSplit) {
  struct Case {
    const char* hpv;
    QStringList params;
    const char* rest;
  } cases[] = {
      {"/P1 \"AND C.COD_EMPL = 7\" /P2", {"/P1", "/P2"}, "AND C.COD_EMPL = 7"},
      {"/P1 /P2", {"/P1", "/P2"}, ""},
      {"\"and x = 1\" /P1 \"AND Y = 2\"", {"/P1"}, "and x = 1"},
      {"\"AND X = 'a b'\"", {}, "AND X = 'a b'"},
      {"  /P1 /P2", {"", "/P1", "/P2"}, ""},  // leading blanks: one empty first entry
      {"/P1   /P2  ", {"/P1", "/P2"}, ""},
      {"ANDAR /P1", {"/P1"}, "ANDAR"},
      {"/P1 \"sin cierre", {"/P1", "sin cierre"}, ""},  // an unclosed quote takes the rest
      {"a\"b /P2", {"a\"b", "/P2"}, ""},                 // a quote inside a token is kept
      {"/P1 /P1", {"/P1", "/P1"}, ""},
  };
  // Pieces are split at blanks outside quotes. The first one beginning with AND, in any case, goes
  // to gStParHpv without its quotes, and the others go to gSlParams. In the third row "and x = 1"
  // wins and the later "AND Y = 2" appears in neither. "ANDAR" shows that the three letters are
  // enough, with no word end required.
  for (const Case& c : cases) {
    ASSERT_NE(LoadW(c.hpv), 0u) << c.hpv;
    EXPECT_EQ(gSlParams, c.params) << c.hpv;
    EXPECT_EQ(gStParHpv, c.rest) << c.hpv;
  }
  // Empty or blank: the list is untouched and gStParHpv keeps the argument.
  for (const char* blank : {"", "   "}) {
    // A known entry is planted so that a list left alone can be told from one that was cleared.
    gSlParams = QStringList{"previo"};
    ASSERT_NE(LoadW(blank), 0u);
    EXPECT_EQ(gSlParams, QStringList{"previo"});
    EXPECT_EQ(gStParHpv, blank);
  }
}

TEST_F(ModuleTest, ServerIdentityExports) {
  struct W {
    TGetServerW fn;
    const char* text;
  } wide[] = {{m.guidNetW, "{03B69C6B-B21F-467E-9BF7-E9F4DD71432A}"}, {m.nameNetW, "QNmRpconBD.QNmRpcon"},
              {m.publicTW, "5c19f0b27e84da63"}};
  for (const W& w : wide) {
    const char16_t* a = nullptr;
    const char16_t* b = nullptr;
    // The address comes back both through the out parameter and as the return value. It is the
    // module's own storage, so the caller frees nothing.
    const char16_t* ra = w.fn(&a);
    const char16_t* rb = w.fn(&b);
    EXPECT_EQ(a, ra);
    EXPECT_EQ(a, b);  // the same address on every call
    EXPECT_EQ(QString::fromUtf16(a), w.text);
  }
  struct B {
    TGetServerBstr fn;
    const char* text;
  } bstrs[] = {{m.guidNet, "{03B69C6B-B21F-467E-9BF7-E9F4DD71432A}"}, {m.nameNet, "QNmRpconBD.QNmRpcon"},
               {m.publicT, "5c19f0b27e84da63"}};
  // Baseline for the balance check after the loop. Were the string already in x not freed when it
  // is replaced, the count would end three higher, one for each export.
  const qint64 live = SysLiveStrings();
  for (const B& b : bstrs) {
    QuelvoBstr x = nullptr, y = nullptr;
    b.fn(&x);
    b.fn(&y);
    ASSERT_NE(x, nullptr);
    EXPECT_NE(x, y);  // a fresh copy every call
    EXPECT_EQ(QStringFromBstr(x), b.text);
    // The length excludes the terminator; it can be compared with the byte count because these
    // texts are plain ASCII.
    EXPECT_EQ(SysStringLen(x), quint32(qstrlen(b.text)));
    b.fn(&x);  // replacing frees what the variable held
    SysFreeString(x);
    SysFreeString(y);
  }
  EXPECT_EQ(SysLiveStrings(), live);
  // The constants, not the globals.
  gStServerNameNet = "otro";
  QuelvoBstr z = nullptr;
  m.nameNet(&z);
  EXPECT_EQ(QStringFromBstr(z), "QNmRpconBD.QNmRpcon");
  SysFreeString(z);
}

TEST_F(ModuleTest, BstrLoadLeavesTheCallerOwningItsStrings) {
  QList<BSTR> args;
  for (const char* s : {"TCP", "QUELVO", "srv", "ana", "pw", "1", "/X \"AND A = 1\"", "6.0;2024-01-31"})
    args << BstrFromQString(QString::fromUtf8(s));
  // Counted after the arguments exist, so they are part of the figure: a load that freed one would
  // lower it, and a load that leaked a copy would raise it.
  const qint64 live = SysLiveStrings();
  const uint32_t hwnd = m.load(0, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(SysLiveStrings(), live);
  EXPECT_EQ(gStParUsu, "ana");
  EXPECT_EQ(gStParHpv, "AND A = 1");
  EXPECT_EQ(gSlParams, QStringList{"/X"});
  EXPECT_EQ(Application()->Tag(), 1);
  for (BSTR b : args) SysFreeString(b);
}

TEST_F(ModuleTest, SecondLoadReleasesTheFirstAndUnloadIsSafeTwice) {
  const uint32_t first = LoadW("");
  // QPointer turns null when the widget is destroyed, so the release can be observed without
  // touching a dangling pointer.
  QPointer<QWidget> firstScreen = WindowFromHandle(first);
  ASSERT_TRUE(firstScreen);
  const uint32_t second = LoadW("");
  ASSERT_NE(second, 0u);
  EXPECT_FALSE(firstScreen);  // released before the new objects were made
  // The old handle must not lead to the new screen: handles are not handed on from one load to the
  // next.
  EXPECT_EQ(WindowFromHandle(first), nullptr);
  QPointer<QWidget> secondScreen = WindowFromHandle(second);
  ASSERT_TRUE(secondScreen);

  m.tamano(800, 500);
  EXPECT_EQ(secondScreen->size(), QSize(800, 500));
  // Only the height changes here; tamano above sets both dimensions.
  m.altura(450);
  EXPECT_EQ(secondScreen->height(), 450);
  m.tamanoW(u"640", u"480");
  EXPECT_EQ(secondScreen->size(), QSize(640, 480));
  // The third character is the letter O. The height is valid, yet it is not applied alone: both
  // numbers must convert before the screen is resized.
  m.tamanoW(u"64O", u"480");  // not a number: shown, nothing changes, nothing thrown
  EXPECT_EQ(secondScreen->size(), QSize(640, 480));
  EXPECT_TRUE(Application()->LastErrorMessage().contains("64O"));

  m.unload();
  EXPECT_FALSE(secondScreen);
  m.unload();
  m.tamano(10, 10);  // no screen: nothing happens
}

TEST_F(ModuleTest, AFailedLoadIsShownAndLeavesNothingBehind) {
  // The factory sets this pointer when a server is first created, so it is still null if this test
  // runs alone.
  if (!fake) ASSERT_NE(LoadW(""), 0u);  // creates the shared server
  // A non-empty text makes ModuleServer send every OpenProvider call to the fake instead of the
  // demo database.
  fake->failWith = "No hay conexión con la base de datos";
  const uint32_t hwnd = LoadW("");
  // Cleared before the checks, because the server is shared and later tests would otherwise fail
  // to load as well.
  fake->failWith.clear();
  EXPECT_EQ(hwnd, 0u);
  EXPECT_EQ(Application()->LastErrorMessage(), "No hay conexión con la base de datos");
  // A half-built screen would still be listed among the top-level widgets, even though no handle
  // to it was returned.
  const auto tops = QApplication::topLevelWidgets();
  EXPECT_TRUE(std::none_of(tops.begin(), tops.end(), [](QWidget* w) { return w->objectName() == "FrmNmRpcon"; }));
}
