// Tools and data tests.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

// Each command here has an empty body, so calling one returns at once and changes nothing in the
// window, its base or its panels. The definitions are still needed by the linker wherever a menu,
// a connection or other code refers to the member.
void TMapMainWin::ReprojVector() {}

void TMapMainWin::ReprojRaster() {}

void TMapMainWin::ReprojMnt() {}

void TMapMainWin::CalcGeod() {}

void TMapMainWin::Navigation() {}

void TMapMainWin::TiffConverter() {}

void TMapMainWin::Jp2Converter() {}

void TMapMainWin::EcwConverter() {}

void TMapMainWin::LabelCreator() {}

void TMapMainWin::FloodSimulator() {}

void TMapMainWin::DiffMnt() {}

void TMapMainWin::VectorZMnt() {}

void TMapMainWin::StatMnt() {}

void TMapMainWin::ViewVectorZMnt() {}

void TMapMainWin::DeltaZMaxMnt() {}

void TMapMainWin::VectorZAttribMnt() {}

void TMapMainWin::Vector2Mnt() {}

void TMapMainWin::FlowVector() {}

void TMapMainWin::FindIsohypse() {}

void TMapMainWin::ExportSTL() {}

void TMapMainWin::ZminZmax() {}

void TMapMainWin::ZMaxMnt() {}

void TMapMainWin::Las2Mnt() {}

void TMapMainWin::LasProfile() {}

void TMapMainWin::LasExtractor() {}

void TMapMainWin::LasAnalyser() {}

void TMapMainWin::Test() {}

void TMapMainWin::TestExportVectorFNZ() {}

void TMapMainWin::TestExportXgv() {}

void TMapMainWin::TestExportXgi() {}

void TMapMainWin::TestZSol() {}

void TMapMainWin::TestLength() {}

void TMapMainWin::TestDoublon() {}

void TMapMainWin::TestAutoIntersection() {}

void TMapMainWin::TestAutoCoupure() {}

void TMapMainWin::TestNbPoint() {}

void TMapMainWin::TestFindConnection2D() {}

void TMapMainWin::TestStatAttribut() {}

void TMapMainWin::TestAppariement() {}

void TMapMainWin::TestFusionClass() {}

void TMapMainWin::MaskClass() {}

// This overload without arguments is separate from the one taking an XGeoClass pointer, which the
// styles panel is connected to. Connections to RemoveClass therefore have to name the overload
// they want.
void TMapMainWin::RemoveClass() {}
