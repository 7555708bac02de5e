#include "platform/printer/pdf_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "charset/conversion.h"
#include "charset/cp437.h"

namespace platform::printer {
namespace {

// US letter, the printable area beginning a quarter inch in from the left and at the top of
// the form.
constexpr double page_width_pt = 612;
constexpr double page_height_pt = 792;
constexpr double left_edge_pt = 18;
constexpr double baseline_below_line_top_pt = 9.5;
constexpr double points_per_horizontal_unit = 72.0 / horizontal_units_per_inch;
constexpr double points_per_vertical_unit = 72.0 / vertical_units_per_inch;

constexpr const char* font_family = "DejaVu Sans Mono";

FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) return FT_Library{nullptr};
    return made;
  }();
  return library;
}

// The font configuration, read at the first printout and given back at exit. It is the
// program's own rather than fontconfig's shared one, which nothing would free.
FcConfig* font_configuration() {
  static const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> configuration(
      FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  return configuration.get();
}

std::string font_file(const char* style) {
  FcConfig* configuration = font_configuration();
  if (configuration == nullptr) return "";
  std::string name = std::string(font_family) + ":style=" + style;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (pattern == nullptr) return "";
  FcConfigSubstitute(configuration, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(configuration, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  FcChar8* family = nullptr;
  FcChar8* path = nullptr;
  // fontconfig offers a stand-in for a missing font; only the font itself has every glyph.
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      std::string_view(reinterpret_cast<const char*>(family)) == font_family &&
      FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (match != nullptr) FcPatternDestroy(match);
  return file;
}

const cairo_user_data_key_t freetype_face_key{};

// The face and the advance of its characters as a share of the font size.
cairo_font_face_t* load_face(const std::string& file, double& advance_per_size) {
  FT_Face face = nullptr;
  if (file.empty() || freetype() == nullptr ||
      FT_New_Face(freetype(), file.c_str(), 0, &face) != 0) {
    return nullptr;
  }
  advance_per_size = static_cast<double>(face->max_advance_width) / face->units_per_EM;
  cairo_font_face_t* font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_font_face_set_user_data(font_face, &freetype_face_key, face,
                                [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); });
  return font_face;
}

}  // namespace

PdfFonts find_pdf_fonts() {
  return {font_file("Book"), font_file("Bold")};
}

bool font_has_glyph(const std::string& font_file, unsigned char cp437_byte) {
  FT_Face face = nullptr;
  if (freetype() == nullptr || FT_New_Face(freetype(), font_file.c_str(), 0, &face) != 0) {
    return false;
  }
  bool has = FT_Get_Char_Index(face, charset::unicode_of_cp437(cp437_byte)) != 0;
  FT_Done_Face(face);
  return has;
}

namespace {

// One PDF on a cairo surface that hands its bytes on as they are made.
class CairoRenderer final : public PdfRenderer {
 public:
  ~CairoRenderer() override {
    abandoned = true;
    if (context != nullptr) cairo_destroy(context);
    if (surface != nullptr) cairo_surface_destroy(surface);
    if (regular != nullptr) cairo_font_face_destroy(regular);
    if (bold != nullptr) cairo_font_face_destroy(bold);
  }

  void draw(const Page& page) override;
  runtime::PrintOutcome finish() override;

  PdfWriter writer;
  bool write_failed = false;
  bool abandoned = false;
  cairo_font_face_t* regular = nullptr;
  cairo_font_face_t* bold = nullptr;
  double advance_per_size = 0.6;
  cairo_surface_t* surface = nullptr;
  cairo_t* context = nullptr;
};

cairo_status_t hand_on(void* closure, const unsigned char* data, unsigned int length) {
  auto* cairo = static_cast<CairoRenderer*>(closure);
  if (cairo->abandoned) return CAIRO_STATUS_SUCCESS;
  if (!cairo->write_failed &&
      !cairo->writer(std::string_view(reinterpret_cast<const char*>(data), length))) {
    cairo->write_failed = true;
  }
  return cairo->write_failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

void draw_text(CairoRenderer& cairo, const PrintedText& printed) {
  cairo_t* context = cairo.context;
  double pitch_pt = printed.pitch * points_per_horizontal_unit;
  double x = left_edge_pt + printed.x * points_per_horizontal_unit;
  double baseline = printed.y * points_per_vertical_unit + baseline_below_line_top_pt;
  cairo_set_font_face(context, printed.bold ? cairo.bold : cairo.regular);
  cairo_set_font_size(context, pitch_pt / cairo.advance_per_size);

  std::string utf8 = charset::utf8_of_cp437(printed.text);
  cairo_glyph_t* glyphs = nullptr;
  int glyph_count = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int cluster_count = 0;
  cairo_text_cluster_flags_t flags{};
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      cairo_get_scaled_font(context), x, baseline, utf8.data(), static_cast<int>(utf8.size()),
      &glyphs, &glyph_count, &clusters, &cluster_count, &flags);
  if (status == CAIRO_STATUS_SUCCESS) {
    // Each character stands at its own place on the printer's grid.
    for (int i = 0; i < glyph_count; ++i) glyphs[i].x = x + i * pitch_pt;
    cairo_show_text_glyphs(context, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyph_count,
                           clusters, cluster_count, flags);
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);

  if (printed.underline) {
    cairo_set_line_width(context, 0.5);
    cairo_move_to(context, x, baseline + 1.5);
    cairo_line_to(context, x + static_cast<double>(printed.text.size()) * pitch_pt, baseline + 1.5);
    cairo_stroke(context);
  }
}

}  // namespace

std::unique_ptr<PdfRenderer> make_pdf_renderer(PdfWriter writer, runtime::PrintOutcome& outcome) {
  auto cairo = std::make_unique<CairoRenderer>();
  cairo->writer = std::move(writer);
  PdfFonts fonts = find_pdf_fonts();
  double bold_advance = 0;
  cairo->regular = load_face(fonts.regular, cairo->advance_per_size);
  cairo->bold = load_face(fonts.bold, bold_advance);
  if (cairo->regular == nullptr || cairo->bold == nullptr) {
    outcome = {std::string("the font ") + font_family + " is not installed"};
    return nullptr;
  }
  cairo->surface =
      cairo_pdf_surface_create_for_stream(hand_on, cairo.get(), page_width_pt, page_height_pt);
  cairo->context = cairo_create(cairo->surface);
  cairo_set_source_rgb(cairo->context, 0, 0, 0);
  if (cairo_status(cairo->context) != CAIRO_STATUS_SUCCESS) {
    outcome = {cairo_status_to_string(cairo_status(cairo->context))};
    return nullptr;
  }
  outcome = {};
  return cairo;
}

void CairoRenderer::draw(const Page& page) {
  for (const PrintedText& printed : page.texts) draw_text(*this, printed);
  cairo_show_page(context);
}

runtime::PrintOutcome CairoRenderer::finish() {
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  if (write_failed) return {"the PDF could not be written"};
  if (status != CAIRO_STATUS_SUCCESS) return {cairo_status_to_string(status)};
  return {};
}

}  // namespace platform::printer
