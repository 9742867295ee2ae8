// The C interface of the LAS point-cloud library that the program loads at run time
// ("laszip" when the system has it, else our own "velmor_las" from the program folder):
// the header, variable-length record and point records it hands out, and the types of
// its entry points. Plain C types in the natural C layout, so that either library
// serves the same binding. Every entry point returns 0 on success; handles are void*.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One variable-length record of the header.
typedef struct XLasVlr {
  uint16_t reserved;
  char user_id[16];
  uint16_t record_id;
  uint16_t record_length_after_header;  // bytes of data
  char description[32];
  uint8_t* data;  // record_length_after_header bytes, owned by the handle
} XLasVlr;

// The public header block: the fields of a LAS 1.4 header in file order and type (a
// file of an older version leaves the fields it does not have at 0), then the bytes
// that follow the standard header within its declared size, the records, and the bytes
// between the records and the point data.
typedef struct XLasHeader {
  uint16_t file_source_id;
  uint16_t global_encoding;
  uint32_t project_id_data_1;
  uint16_t project_id_data_2;
  uint16_t project_id_data_3;
  uint8_t project_id_data_4[8];
  uint8_t version_major;
  uint8_t version_minor;
  char system_identifier[32];
  char generating_software[32];
  uint16_t file_creation_day;
  uint16_t file_creation_year;
  uint16_t header_size;
  uint32_t offset_to_point_data;
  uint32_t number_of_variable_length_records;
  uint8_t point_data_format;
  uint16_t point_data_record_length;
  uint32_t number_of_point_records;
  uint32_t number_of_points_by_return[5];
  double x_scale_factor;
  double y_scale_factor;
  double z_scale_factor;
  double x_offset;
  double y_offset;
  double z_offset;
  double max_x;
  double min_x;
  double max_y;
  double min_y;
  double max_z;
  double min_z;
  // LAS 1.3
  uint64_t start_of_waveform_data_packet_record;
  // LAS 1.4
  uint64_t start_of_first_extended_variable_length_record;
  uint32_t number_of_extended_variable_length_records;
  uint64_t extended_number_of_point_records;
  uint64_t extended_number_of_points_by_return[15];

  uint32_t user_data_in_header_size;
  uint8_t* user_data_in_header;
  XLasVlr* vlrs;  // number_of_variable_length_records records
  uint32_t user_data_after_header_size;
  uint8_t* user_data_after_header;
} XLasHeader;

// One point of any record format. Formats 0 to 5 fill the first group of fields;
// formats 6 to 10 fill the extended ones too (and the legacy ones as far as they
// reach: the 5-bit class holds the class when it is below 32, else 0).
typedef struct XLasPoint {
  int32_t X;  // raw integers: coordinate = raw x scale + offset
  int32_t Y;
  int32_t Z;
  uint16_t intensity;
  uint8_t return_number : 3;
  uint8_t number_of_returns : 3;
  uint8_t scan_direction_flag : 1;
  uint8_t edge_of_flight_line : 1;
  uint8_t classification : 5;
  uint8_t synthetic_flag : 1;
  uint8_t keypoint_flag : 1;
  uint8_t withheld_flag : 1;
  int8_t scan_angle_rank;  // degrees
  uint8_t user_data;
  uint16_t point_source_id;

  int16_t extended_scan_angle;  // units of 0.006 degree
  uint8_t extended_point_type : 2;
  uint8_t extended_scanner_channel : 2;
  uint8_t extended_classification_flags : 4;  // synthetic, key-point, withheld, overlap
  uint8_t extended_classification;
  uint8_t extended_return_number : 4;
  uint8_t extended_number_of_returns : 4;
  uint8_t dummy[7];

  double gps_time;
  uint16_t rgb[4];  // red, green, blue, near infrared
  uint8_t wave_packet[29];

  int32_t num_extra_bytes;
  uint8_t* extra_bytes;  // num_extra_bytes bytes after the format's fields
} XLasPoint;

typedef int (*XLasGetVersionFn)(uint8_t* major, uint8_t* minor, uint16_t* revision,
                                uint32_t* build);
typedef int (*XLasCreateFn)(void** handle);
typedef int (*XLasHandleFn)(void* handle);  // destroy, close, read, write...
typedef int (*XLasOpenReaderFn)(void* handle, const char* path, int* isCompressed);
typedef int (*XLasGetHeaderPointerFn)(void* handle, XLasHeader** header);
typedef int (*XLasGetPointPointerFn)(void* handle, XLasPoint** point);
typedef int (*XLasGetPointCountFn)(void* handle, int64_t* count);
typedef int (*XLasExploitSpatialIndexFn)(void* handle, int exploit);
typedef int (*XLasHasSpatialIndexFn)(void* handle, int* isIndexed, int* isAppended);
typedef int (*XLasSeekPointFn)(void* handle, int64_t index);
typedef int (*XLasSetHeaderFn)(void* handle, const XLasHeader* header);
typedef int (*XLasOpenWriterFn)(void* handle, const char* path, int compress);
typedef int (*XLasSetPointFn)(void* handle, const XLasPoint* point);

#ifdef __cplusplus
}
#endif
