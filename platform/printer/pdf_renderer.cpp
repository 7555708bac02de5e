#include "platform/printer/pdf_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "charset/conversion.h"
#include "charset/cp437.h"
#include "platform/printer/pdf_join.h"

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

// One FreeType for the run, whose faces are made and let go one at a time: the threads that draw
// parts each have faces of their own, and cairo may let a face go on any thread.
std::mutex freetype_lock;

// Made on the first call and kept from then on. A failed start is remembered as null and not tried
// again, so callers test for null before they open a face.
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
  // These point into the match pattern and are not copies, so the path is copied into the string
  // before the pattern is destroyed.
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

// Only the address of this key matters: cairo uses it to tell one piece of user data from another.
const cairo_user_data_key_t freetype_face_key{};

// The face and the advance of its characters as a share of the font size.
cairo_font_face_t* load_face(const std::string& file, double& advance_per_size) {
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> hold(freetype_lock);
    if (file.empty() || freetype() == nullptr ||
        FT_New_Face(freetype(), file.c_str(), 0, &face) != 0) {
      return nullptr;
    }
  }
  advance_per_size = static_cast<double>(face->max_advance_width) / face->units_per_EM;
  cairo_font_face_t* font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_font_face_set_user_data(font_face, &freetype_face_key, face, [](void* data) {
    std::lock_guard<std::mutex> hold(freetype_lock);
    FT_Done_Face(static_cast<FT_Face>(data));
  });
  return font_face;
}

}  // namespace

PdfFonts find_pdf_fonts() {
  return {font_file("Book"), font_file("Bold")};
}

bool font_has_glyph(const std::string& font_file, unsigned char cp437_byte) {
  std::lock_guard<std::mutex> hold(freetype_lock);
  FT_Face face = nullptr;
  if (freetype() == nullptr || FT_New_Face(freetype(), font_file.c_str(), 0, &face) != 0) {
    return false;
  }
  bool has = FT_Get_Char_Index(face, charset::unicode_of_cp437(cp437_byte)) != 0;
  FT_Done_Face(face);
  return has;
}

namespace {

// As many threads as draw parts at once: the machine's cores but one, for the printout's own
// thread, and at most four, past which the joined parts' fonts cost more than the threads win.
int drawing_threads() {
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws parts of a printout, each a whole PDF of its pages, with faces of its own: a face
// serves one thread at a time.
class PartDrawer {
 public:
  explicit PartDrawer(const PdfFonts& fonts) {
    double bold_advance = 0;
    regular_ = load_face(fonts.regular, advance_per_size_);
    bold_ = load_face(fonts.bold, bold_advance);
  }
  ~PartDrawer() {
    if (regular_ != nullptr) cairo_font_face_destroy(regular_);
    if (bold_ != nullptr) cairo_font_face_destroy(bold_);
  }
  PartDrawer(const PartDrawer&) = delete;
  PartDrawer& operator=(const PartDrawer&) = delete;

  bool ready() const { return regular_ != nullptr && bold_ != nullptr; }

  // The pages as a PDF of their own (a printout that printed nothing gives one blank page);
  // "" with the reason when cairo fails.
  std::string draw(const std::vector<Page>& pages, std::string& failure) {
    std::string pdf;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append_to, &pdf, page_width_pt, page_height_pt);
    // Objects as a table, never in object streams, which the joiner does not read.
    cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgb(context, 0, 0, 0);
    shown_face_ = nullptr;
    shown_size_ = 0;
    for (const Page& page : pages) {
      for (const PrintedText& printed : page.texts) draw_text(context, printed);
      cairo_show_page(context);
    }
    cairo_status_t status = cairo_status(context);
    cairo_destroy(context);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      failure = cairo_status_to_string(status);
      return "";
    }
    return pdf;
  }

 private:
  // The glyph of a CP437 byte in a face, as cairo itself maps the character, asked once.
  unsigned long glyph_of(cairo_t* context, bool bold, std::uint8_t byte) {
    auto& known = bold ? bold_glyphs_ : regular_glyphs_;
    if (!known[byte]) {
      std::string utf8 = charset::utf8_of_cp437({reinterpret_cast<const char*>(&byte), 1});
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      unsigned long index = 0;
      if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(context), 0, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), &glyphs, &count, nullptr,
                                           nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
          count == 1) {
        index = glyphs[0].index;
      }
      cairo_glyph_free(glyphs);
      known[byte] = index;
    }
    return *known[byte];
  }

  void draw_text(cairo_t* context, const PrintedText& printed) {
    double pitch_pt = printed.pitch * points_per_horizontal_unit;
    double x = left_edge_pt + printed.x * points_per_horizontal_unit;
    double baseline = printed.y * points_per_vertical_unit + baseline_below_line_top_pt;
    cairo_font_face_t* face = printed.bold ? bold_ : regular_;
    double size = pitch_pt / advance_per_size_;
    if (face != shown_face_ || size != shown_size_) {
      cairo_set_font_face(context, face);
      cairo_set_font_size(context, size);
      shown_face_ = face;
      shown_size_ = size;
    }
    // Each character stands at its own place on the printer's grid, and keeps its text.
    utf8_.clear();
    glyphs_.clear();
    clusters_.clear();
    for (std::size_t i = 0; i < printed.text.size(); ++i) {
      auto byte = static_cast<std::uint8_t>(printed.text[i]);
      std::size_t before = utf8_.size();
      charset::append_utf8_of_cp437(utf8_, printed.text.substr(i, 1));
      glyphs_.push_back(
          {glyph_of(context, printed.bold, byte), x + static_cast<double>(i) * pitch_pt, baseline});
      clusters_.push_back({static_cast<int>(utf8_.size() - before), 1});
    }
    cairo_show_text_glyphs(context, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                           static_cast<int>(glyphs_.size()), clusters_.data(),
                           static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t{});
    if (printed.underline) {
      cairo_set_line_width(context, 0.5);
      cairo_move_to(context, x, baseline + 1.5);
      cairo_line_to(context, x + static_cast<double>(printed.text.size()) * pitch_pt,
                    baseline + 1.5);
      cairo_stroke(context);
    }
  }

  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
  double advance_per_size_ = 0.6;
  std::array<std::optional<unsigned long>, 256> regular_glyphs_{};
  std::array<std::optional<unsigned long>, 256> bold_glyphs_{};
  cairo_font_face_t* shown_face_ = nullptr;
  double shown_size_ = 0;
  std::string utf8_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
};

// The pages gathered into parts, each drawn on a thread of its own as a PDF, the PDFs joined
// in order into the printout's on the calling thread as they are done. At most a few parts
// are on their way at once, so that the memory a printout takes does not grow with its pages.
class PartedRenderer final : public PdfRenderer {
 public:
  PartedRenderer(PdfWriter writer, PdfFonts fonts, RenderingParts parts)
      : joiner_(std::move(writer)), fonts_(std::move(fonts)), parts_(parts) {}

  // Abandoned: the threads stop after the part they draw, and nothing more is handed on.
  ~PartedRenderer() override {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
      to_draw_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void draw(const Page& page) override {
    gathering_.push_back(page);
    if (gathering_.size() >= parts_.pages_a_part) send_gathered();
    join_done(Waiting::no);
  }

  runtime::PrintOutcome finish() override {
    if (!gathering_.empty() || !anything_sent_) send_gathered();
    while (!on_their_way_.empty()) join_done(Waiting::for_the_next);
    if (!failure_.empty()) return {failure_};
    if (!joiner_.finish()) return {"the PDF could not be written"};
    return {};
  }

 private:
  struct Part {
    std::vector<Page> pages;
    std::string pdf;
    std::string failure;
    bool done = false;
  };
  enum class Waiting { no, for_the_next };

  void send_gathered() {
    auto part = std::make_shared<Part>();
    part->pages = std::move(gathering_);
    gathering_.clear();
    anything_sent_ = true;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      to_draw_.push_back(part);
      if (static_cast<int>(threads_.size()) < parts_.threads) {
        threads_.emplace_back([this] { draw_parts(); });
      }
    }
    work_.notify_one();
    on_their_way_.push_back(part);
    while (static_cast<int>(on_their_way_.size()) > parts_.threads + 1) {
      join_done(Waiting::for_the_next);
    }
  }

  // The parts done at the front of the line, in order, joined into the printout.
  void join_done(Waiting waiting) {
    while (!on_their_way_.empty()) {
      std::shared_ptr<Part> next = on_their_way_.front();
      {
        std::unique_lock<std::mutex> hold(mutex_);
        if (waiting == Waiting::for_the_next) {
          done_.wait(hold, [&] { return next->done; });
        } else if (!next->done) {
          return;
        }
      }
      on_their_way_.pop_front();
      if (failure_.empty() && !next->failure.empty()) failure_ = next->failure;
      if (failure_.empty() && !joiner_.add(next->pdf)) failure_ = "the PDF could not be written";
      waiting = Waiting::no;
    }
  }

  void draw_parts() {
    PartDrawer drawer(fonts_);
    for (;;) {
      std::shared_ptr<Part> part;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        work_.wait(hold, [&] { return stopping_ || !to_draw_.empty(); });
        if (stopping_) return;
        part = to_draw_.front();
        to_draw_.pop_front();
      }
      std::string failure;
      std::string pdf;
      if (!drawer.ready()) {
        failure = std::string("the font ") + font_family + " could not be loaded";
      } else {
        pdf = drawer.draw(part->pages, failure);
      }
      {
        std::lock_guard<std::mutex> hold(mutex_);
        part->pdf = std::move(pdf);
        part->failure = std::move(failure);
        part->pages.clear();
        part->done = true;
      }
      done_.notify_all();
    }
  }

  PdfJoiner joiner_;
  PdfFonts fonts_;
  RenderingParts parts_;
  std::vector<Page> gathering_;
  bool anything_sent_ = false;
  std::deque<std::shared_ptr<Part>> on_their_way_;  // in the printout's order
  std::string failure_;

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::shared_ptr<Part>> to_draw_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace

RenderingParts RenderingParts::for_this_machine() {
  return {128, drawing_threads()};
}

std::unique_ptr<PdfRenderer> make_pdf_renderer(PdfWriter writer, runtime::PrintOutcome& outcome,
                                               RenderingParts parts) {
  PdfFonts fonts = find_pdf_fonts();
  if (fonts.regular.empty() || fonts.bold.empty()) {
    outcome = {std::string("the font ") + font_family + " is not installed"};
    return nullptr;
  }
  outcome = {};
  return std::make_unique<PartedRenderer>(std::move(writer), std::move(fonts), parts);
}

}  // namespace platform::printer
