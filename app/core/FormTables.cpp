/*
 * Defines the shared window tables; the empty braces make every entry start as null.
 */
#include "FormTables.h"

std::array<TForm*, 10> HostFormTable{};
std::array<TForm*, 40> ViewportTable{};
std::array<TForm*, 10> PanelFormTable{};
std::array<TForm*, 10> ReportFormTable{};
std::array<TForm*, 10> PortalViewerTable{};
std::array<TForm*, 10> D3DFormTable{};
std::array<TForm*, 24> ControlTable{};
