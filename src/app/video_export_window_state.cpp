/*
 * Creates and destroys the export window's state where the encoder and job types are complete, as
 * unique_ptr's deleter needs.
 */
#include "app/video_export_window_state.hpp"

#include "app/export_job.hpp"
#include "export/video_exporter.hpp"

namespace pelk {

VideoExportWindowState::VideoExportWindowState()
    : videoExporter(std::make_unique<VideoExporter>()),
      exportJob(std::make_unique<VideoExportJob>()) {}

VideoExportWindowState::~VideoExportWindowState() = default;

}  // namespace pelk
