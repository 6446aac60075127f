#pragma once

// How the window has the engine's PDF viewer print the PDF it shows.
//
// The viewer (the engine's PDF.js, in a frame of its own inside the top document) lays every page
// of the document out for printing and then asks the engine to print its frame; printing the view
// instead would give what is on screen. So on Ctrl+P the window sends kPrintPdf to the web
// process extension, which runs the viewer's print in the viewer's frame once the viewer has
// loaded every page: at once when it has, else when it has (and when the viewer's frame is not
// there yet, when it comes). No key is synthesised, and a press that comes while the viewer is
// still loading is kept, not lost. A Ctrl+P that reaches the viewer's frame itself (the user
// clicked into it) takes the same road. The engine then emits the view's `print` for the
// viewer's frame, whose default handler shows the print dialog.

namespace ventarol::shell::gtk {

// Window to extension: print the PDF the top document shows.
inline constexpr char kPrintPdf[] = "ventarol.pdf.print";

}  // namespace ventarol::shell::gtk
