// Particle descriptions and frame atlases: XML property lists in our own schema.
// (To be written: the schema, the structs and their parsers.)
#pragma once
