// An update as the update server offers it.
export interface Version {
  version: string;
  notas: string[];
  fecha: string;
  url: string;
  sha256: string;
  tamano: number | null;
  formato: string;
  firma: string;
}

// The answer of version_comprobar: this build, and the newer version when there is one.
export interface ConsultaVersion {
  versionActual: string;
  plataforma: string;
  arquitectura: string;
  disponible: Version | null;
}

// The answer of version_instalar.
export interface InstaladorAbierto {
  instaladorAbierto: true;
}
