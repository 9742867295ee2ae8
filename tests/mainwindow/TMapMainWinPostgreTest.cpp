// A project's PostGIS entry reopened by the window against the test cluster: the table
// loads with the password the store keeps for that connection, and a wrong password
// adds nothing.
#include <gtest/gtest.h>

#include <string>

#include "PgTestTools.h"
#include "TestTools.h"
#include "WindowHarness.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XPostgreReopen.h"

namespace {

class MainWinPostgre : public vtest::MainWinTest {
 protected:
  // A project holding one "postgresql" entry for the table, without a password.
  std::string WriteProject(const vtest::PgServer& pg, const std::string& table) {
    const std::string path = m_Temp.Path() + "/pg.xap";
    EXPECT_TRUE(vtest::WriteFile(path, "<map_project><input_data><type> postgresql </type><path> " +
                                           pg.host + "::" + pg.database + "::" + pg.user +
                                           "::::" + pg.port + " </path><param> " + table +
                                           "::geom:: </param></input_data></map_project>"));
    return path;
  }
  void StorePassword(const vtest::PgServer& pg, const std::string& password) {
    ASSERT_TRUE(m_Store.Write(
        XAppCredentialService,
        XPostgreStoreName({pg.host, pg.port, pg.database, pg.user, "", "", ""}), password));
  }
};

TEST_F(MainWinPostgre, AProjectEntryReopensItsTable) {
  const vtest::PgServer* pg = vtest::Postgis();
  if (!pg) GTEST_SKIP() << "no PostGIS cluster";
  VTEST_REQUIRE_PG_EXTENSION("postgis");
  const std::string project = WriteProject(*pg, "dlg.ten");
  const size_t count = std::stoul(vtest::Psql("SELECT count(*) FROM dlg.ten"));

  StorePassword(*pg, "faux");
  TMapMainWin* refused = Start({"-no3D"});
  refused->ReadProjectData(project);
  EXPECT_TRUE(refused->Base.Maps.empty());
  EXPECT_TRUE(vtest::CloseAndDelete(refused));

  StorePassword(*pg, pg->password);
  TMapMainWin* win = Start({"-no3D"});
  win->ReadProjectData(project);
  EXPECT_EQ(win->Base.Maps.size(), 1u);
  XGeoLayer* layer = win->Base.FindLayer("PostgreSQL_" + pg->database);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->Classes.size(), 1u);
  EXPECT_EQ(layer->Classes[0]->Objects.size(), count);
  EXPECT_TRUE(vtest::CloseAndDelete(win));
}

}  // namespace
