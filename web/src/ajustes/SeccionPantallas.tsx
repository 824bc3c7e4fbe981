import { useEffect, useState } from 'react';
import { esAndroid } from '../puente/equipo';
import type { Ajustes, AjustesParciales } from '../tipos/ajustes';
import { TarjetaPantallaExterna } from './TarjetaPantallaExterna';
import { TarjetaPantallaInalambrica } from './TarjetaPantallaInalambrica';

// "Pantallas": a monitor for the video on a desktop; casting where the device reports Android.
export function SeccionPantallas({ ajustes, onGuardar }: { ajustes: Ajustes; onGuardar: (p: AjustesParciales) => Promise<void> }) {
  const [android, setAndroid] = useState(false);
  useEffect(() => {
    let vivo = true;
    void esAndroid().then((si) => {
      if (vivo) setAndroid(si);
    });
    return () => {
      vivo = false;
    };
  }, []);
  return android ? <TarjetaPantallaInalambrica /> : <TarjetaPantallaExterna ajustes={ajustes} onGuardar={onGuardar} />;
}
